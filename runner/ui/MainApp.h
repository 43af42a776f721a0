// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <memory>

class TMainWindow;
class TQuestionSource;

// The runner's application: builds the main window, runs the message loop, and turns
// a failure into the report and the exit status -1. Owns the main window.
class TMainApp {
 public:
  // The arguments are ignored but for the program's name. The application's name is
  // kept and shown nowhere.
  TMainApp(const char* name, int& argc, char** argv);
  virtual ~TMainApp();

  // Builds and shows the window and runs until it closes: 0, or -1 after a failure.
  // A session that ends under it (a signal, the window system gone) still has the run
  // recorded (TSessionEnd).
  int Run();
  // The signal that ended Run, or 0: the program then ends as that signal would.
  int EndingSignal() const { return endingSignal_; }

  const char* const Name;

 protected:
  virtual void InitApplication();
  virtual void InitMainWindow();
  // Where the questions come from when not from the kit's bank ("tests.dat"): *source
  // stays null for the bank. Runs before the window is made; false, with the text shown
  // in a box, ends the run.
  virtual bool MakeSource(std::unique_ptr<TQuestionSource>* source, QString* failure);

 private:
  // What Qt gets instead of the command line; it must outlive the application.
  int qtArgc_ = 1;
  char programName_[8] = "quizrun";
  char* qtArgv_[2] = {programName_, nullptr};
  std::unique_ptr<QApplication> application_;  // null when one already exists
  std::unique_ptr<TQuestionSource> source_;    // from MakeSource, until the window takes it
  std::unique_ptr<TMainWindow> mainWindow_;
  int endingSignal_ = 0;
};
