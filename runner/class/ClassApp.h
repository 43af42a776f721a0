// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "runner/ui/MainApp.h"

// The runner of a run on the class server (quizrun-class): the launcher starts it with
// the run's token in kClassTokenVariable, and the run's screen comes from the server
// before the window is shown. Without a token it is the plain runner. It is a program
// of its own so that the plain runner, which every kit starts, loads no network code.
class TClassApp : public TMainApp {
 public:
  using TMainApp::TMainApp;

 protected:
  bool MakeSource(std::unique_ptr<TQuestionSource>* source, QString* failure) override;
};
