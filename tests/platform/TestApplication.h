// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The widget application of a platform test, made on first use: some tests must run
// before any exists. Never destroyed: Qt's own globals may already be gone at exit.
inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "platform_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}
