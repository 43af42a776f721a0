// The three buttons' commands.
#include <QCoreApplication>

#include "platform/FailureReport.h"
#include "runner/ui/AboutWindow.h"
#include "runner/ui/MainWindow.h"

void TMainWindow::CmAbout() {
  try {
    TAboutWindow about(this, kit_);
    about.exec();
  } catch (const TPlatformFailure& failure) {
    // A missing or broken About picture ends the runner like a failure at start.
    hide();
    ReportFailure(failure.Number());
    QCoreApplication::exit(-1);
    return;
  }
  // The box uncovered the window: it is drawn again whole once the loop is idle.
  QMetaObject::invokeMethod(this, &TMainWindow::Paint, Qt::QueuedConnection);
}

void TMainWindow::CmRestart() {
  journal_.Restarting(*run_);
  run_->StartRun();
  QMetaObject::invokeMethod(this, &TMainWindow::Paint, Qt::QueuedConnection);
}

void TMainWindow::CmExit() { close(); }
