// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/ui/InputHold.h"

#include <QCoreApplication>
#include <QEvent>

TInputHold::TInputHold() {
  if (QCoreApplication* application = QCoreApplication::instance())
    application->installEventFilter(this);
}

TInputHold::~TInputHold() {
  // The input put off while waiting is handed over now, into this filter.
  QCoreApplication::processEvents();
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
}

bool TInputHold::eventFilter(QObject* watched, QEvent* event) {
  if (event->isInputEvent()) return true;
  return QObject::eventFilter(watched, event);
}
