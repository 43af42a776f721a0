// SPDX-License-Identifier: GPL-3.0-or-later
// The three buttons' commands.
#include <QCoreApplication>

#include "runner/ui/AboutWindow.h"
#include "runner/ui/InputHold.h"
#include "runner/ui/MainWindow.h"
#include "runner/ui/RunnerFailure.h"

void TMainWindow::CmAbout() {
  try {
    TAboutWindow about(this, kit_);
    about.exec();
  } catch (const TPlatformFailure& failure) {
    // A missing or broken About picture ends the runner like a failure at start; the
    // window stays behind the report until it is dismissed.
    QCoreApplication::exit(ReportRunnerFailure(failure));
    // Hidden, not closed: closing the last window would end the loop with status 0.
    hide();
    return;
  }
  // The box uncovered the window: it is drawn again whole once the loop is idle.
  QMetaObject::invokeMethod(this, &TMainWindow::Paint, Qt::QueuedConnection);
}

void TMainWindow::CmRestart() {
  journal_.Restarting(*run_);
  if (source_) {
    const TInputHold hold;
    source_->Restart(*run_);
  } else {
    run_->StartRun();
  }
  QMetaObject::invokeMethod(this, &TMainWindow::Paint, Qt::QueuedConnection);
}

void TMainWindow::CmExit() { close(); }
