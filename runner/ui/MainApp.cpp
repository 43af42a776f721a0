#include "runner/ui/MainApp.h"

#include "runner/ui/MainWindow.h"
#include "runner/ui/RunnerFailure.h"

TMainApp::TMainApp(const char* name, int& argc, char** argv) {
  if (!QCoreApplication::instance()) application_ = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(name));
}

TMainApp::~TMainApp() = default;

// The picture buttons are our own widgets: there is no library to enable.
void TMainApp::InitApplication() {}

void TMainApp::InitMainWindow() { mainWindow_ = std::make_unique<TMainWindow>(); }

int TMainApp::Run() {
  try {
    InitApplication();
    InitMainWindow();
  } catch (const TPlatformFailure& failure) {
    return ReportRunnerFailure(failure);
  }
  mainWindow_->show();
  return QApplication::exec();
}
