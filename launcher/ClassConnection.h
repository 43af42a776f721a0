// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassMessages.h"
#include "launcher/ClassOnNetwork.h"
#include "launcher/PupilDialog.h"
#include "launcher/StartProgram.h"

class QWidget;
class TClassJoin;

// The launcher's way to its class server, one step at a time and never blocking the
// window: the search of the network (on a thread of its own), the first contact, which
// needs no code, the class code, the server's tests, and a pupil's run. Each step that
// fails leaves it ready to be started again (Connect). Says what it is doing in State();
// owns the server's list of tests. Knows nothing of the window's controls.
class TClassConnection : public QObject {
  Q_OBJECT

 public:
  // setting: the kit's class server setting (an address, or the word for a search). The
  // first Connect starts by itself once the window's loop runs.
  TClassConnection(std::string setting, TClassSearch search, QWidget* window);
  ~TClassConnection() override;

  // Finds and reaches the server, asks the code and lists the tests; nothing while a
  // step is under way or once the tests are listed.
  void Connect();
  // Asks for the pupil and joins the test: Joined, or Failed (nothing on a cancel).
  void Join(int test, TPupil* last);

  bool Busy() const { return busy_; }
  const std::vector<TClassTest>& Tests() const { return tests_; }
  // What the window is to say while it lists no tests; empty once they are listed.
  const QString& State() const { return state_; }

 signals:
  void StateChanged();
  void TestsListed();
  void Failed(const QString& text);
  void Joined(const TEnvironment& environment);

 private:
  void Begin();
  void Found(const TBrowseResult& found);
  void Reach(const std::string& address);
  void AskCode(const QString& label);
  void Listed(const TCall& call);
  void Stop(const QString& state, const QString& failure = {});
  void SetState(const QString& state);

  std::string setting_;
  TClassSearch search_;
  QWidget* window_;
  std::unique_ptr<TClassJoin> join_;
  std::vector<TClassTest> tests_;
  std::string className_;  // the class the server announces
  QString state_;
  bool busy_ = false;
};
