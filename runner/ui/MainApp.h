#pragma once

#include <QApplication>

#include <memory>

class TMainWindow;

// The runner's application: builds the main window, runs the message loop, and turns
// a failure into the report and the exit status -1. Owns the main window.
class TMainApp {
 public:
  TMainApp(const char* name, int& argc, char** argv);
  virtual ~TMainApp();

  // Builds and shows the window and runs until it closes: 0, or -1 after a failure.
  int Run();

 protected:
  virtual void InitApplication();
  virtual void InitMainWindow();

 private:
  std::unique_ptr<QApplication> application_;  // null when one already exists
  std::unique_ptr<TMainWindow> mainWindow_;
};
