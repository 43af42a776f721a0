// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {

// Replaces Qt's message handler with one that passes only fatal messages to stderr, unless
// QT_LOGGING_RULES is non-empty, when Qt's own handling is left in place.
void DropAllButFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

void QuietQtMessages() {
  if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) return;
  qInstallMessageHandler(DropAllButFatal);
}
