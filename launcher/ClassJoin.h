// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "kit/class/ClassClient.h"
#include "launcher/PupilDialog.h"
#include "launcher/StartProgram.h"

class QWidget;

// The launcher's side of a class server, for a kit that names one: the server's tests
// in place of the catalogue, the class code asked once, and a run joined for the pupil
// the runner is then started on. Nothing of a bank reaches the pupil's machine.
class TClassJoin {
 public:
  explicit TClassJoin(std::string address);

  // Asks for the class code until the server takes it, and lists its tests. False when
  // the pupil cancels (failure empty) or the server cannot be asked (failure says why).
  bool LoadTests(QWidget* parent, std::vector<TClassTest>* tests, QString* failure);

  // Asks for the name (empty each time) and the class (as last typed), joins the test
  // and gives the runner's environment. False as LoadTests.
  bool Join(QWidget* parent, const TClassTest& test, TPupil* last, TEnvironment* environment,
            QString* failure);

  const std::string& Address() const { return client_.Address(); }

 private:
  TClassClient client_;
  std::string code_;
};
