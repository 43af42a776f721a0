// SPDX-License-Identifier: GPL-3.0-or-later
// The main of window tests that need one Qt application: on the offscreen platform unless
// the environment names another (test discovery runs the program outside ctest's).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
