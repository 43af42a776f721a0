// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "kit/class/ClassMessages.h"
#include "launcher/StartProgram.h"

class QTemporaryDir;
class TClassClient;
struct TCall;

// The pupil's class runs that may yet show the pupil their mistakes. Each run the
// launcher starts gets a file in this object's own folder, where the runner leaves the
// run's token once the pupil has finished it and the runner has gone. From then the
// server is asked, never blocking the window, whether the teacher has released the run's
// mistakes: at once, then every AskEveryMs, for kAskForMs at most, until the server gives
// them (Released) or says the run is none of its own any more. A run left unfinished
// leaves no token and is never asked about. Owns its folder, which goes with it.
class TMistakesWatch : public QObject {
  Q_OBJECT

 public:
  // How long a finished run is asked about: a lesson and then some.
  static constexpr int kAskForMs = 3 * 60 * 60 * 1000;
  // Runs waiting for their runner that are remembered; an older one is forgotten.
  static constexpr size_t kMaxWaiting = 20;

  explicit TMistakesWatch(QObject* parent);
  ~TMistakesWatch() override;

  // Adds to the environment of a run's runner (which names the server) the file for the
  // run's token; the environment stays as it was when no folder can be made.
  void Expect(TEnvironment* environment, const std::string& title);

  // Tests shorten the waits.
  int LookEveryMs = 1000;
  int AskEveryMs = 15000;

 signals:
  void Released(const std::string& title, const TMistakesReply& reply);

 private:
  struct TRun {
    std::filesystem::path File;
    std::string Address;
    std::string Title;
    std::string Token;  // empty until the runner leaves it
    bool Asking = false;
    QElapsedTimer SinceFinished;
    QElapsedTimer SinceAsked;
  };

  void Look();
  void Ask(int id, TRun& run);
  void Answered(int id, const TCall& call);
  TClassClient& ClientOf(const std::string& address);

  std::unique_ptr<QTemporaryDir> folder_;
  std::map<int, TRun> runs_;  // by the order they began
  std::map<std::string, std::unique_ptr<TClassClient>> clients_;
  QTimer timer_;
  int serial_ = 0;
};
