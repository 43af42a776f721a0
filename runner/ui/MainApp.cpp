// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/ui/MainApp.h"

#include <QMessageBox>

#include "platform/GraphicalSession.h"
#include "platform/QtMessages.h"
#include "runner/ui/MainWindow.h"
#include "runner/ui/RunnerFailure.h"
#include "runner/ui/SessionEnd.h"

namespace {

// What the window system knows the runner by: its window class, and the name a
// taskbar or window switcher shows for its untitled window.
constexpr char kWindowClass[] = "quizrun";
constexpr char kKitName[] = "Компьютерные тесты";
// The exit status when the questions cannot be had from where they come.
constexpr int kSourceFailure = 1;

}  // namespace

TMainApp::TMainApp(const char* name, int& argc, char** argv) : Name(name) {
  // The runner takes no arguments: Qt sees the program's name only, so that its own
  // options (-geometry, -style, -platform, ...) change nothing. Its environment
  // settings still apply.
  if (argc > 0 && argv && argv[0]) qtArgv_[0] = argv[0];
  if (!QCoreApplication::instance()) {
    QuietQtMessages();
    TGraphicalStart start(kWindowClass, qtArgc_, qtArgv_);
    application_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
  }
  QApplication::setApplicationName(QString::fromUtf8(kWindowClass));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kKitName));
}

TMainApp::~TMainApp() = default;

// The picture buttons are our own widgets: there is no library to enable.
void TMainApp::InitApplication() {}

bool TMainApp::MakeSource(std::unique_ptr<TQuestionSource>*, QString*) { return true; }

void TMainApp::InitMainWindow() {
  mainWindow_ = std::make_unique<TMainWindow>(".", nullptr, std::move(source_));
}

int TMainApp::Run() {
  TSessionEnd sessionEnd([this] {
    if (mainWindow_) mainWindow_->SessionEnding();
  });
  QString failure;
  if (!MakeSource(&source_, &failure)) {
    QMessageBox::critical(nullptr, QString::fromUtf8(kKitName), failure);
    return kSourceFailure;
  }
  try {
    InitApplication();
    InitMainWindow();
  } catch (const TPlatformFailure& failure) {
    return ReportRunnerFailure(failure);
  }
  mainWindow_->show();
  const int status = QApplication::exec();
  endingSignal_ = sessionEnd.Signal();
  return status;
}
