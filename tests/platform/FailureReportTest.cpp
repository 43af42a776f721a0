// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "platform/FailureReport.h"
#include "tests/platform/TestApplication.h"

namespace {

// Checks the text made for a failure number, the exception that carries it and the path a reported
// number takes. ReportFailure hands the number to the reporter last given to SetFailureReporter.
// An empty function brings back the default, which writes to standard error when there is no
// application and shows a modal box when there is one. The reporter outlives a single test, so a
// test that installs its own clears it again.
TEST(FailureText, NamesTheNumber) {
  EXPECT_EQ(FailureText(32735), "Exception #32735 (no message available).");
  EXPECT_EQ(FailureText(0), "Exception #0 (no message available).");
  EXPECT_EQ(FailureText(4294967295u), "Exception #4294967295 (no message available).");
}

TEST(TPlatformFailure, CarriesNumberAndText) {
  try {
    throw TPlatformFailure(32739);
  } catch (const std::exception& failure) {
    EXPECT_STREQ(failure.what(), "Exception #32739 (no message available).");
    // The cast to a reference throws std::bad_cast on another type, so a wrong exception fails the
    // test here.
    EXPECT_EQ(dynamic_cast<const TPlatformFailure&>(failure).Number(), 32739u);
  }
}

TEST(ReportFailure, GoesToTheInjectedReporter) {
  std::vector<unsigned> reported;
  SetFailureReporter([&](unsigned number) { reported.push_back(number); });
  ReportFailure(32735);
  ReportFailure(32760);
  // The reporter refers to the local vector, so it has to go before the test returns.
  SetFailureReporter({});
  EXPECT_EQ(reported, (std::vector<unsigned>{32735, 32760}));
}

TEST(ReportFailureDeathTest, WritesToStandardErrorWithoutAnApplication) {
  // A fresh process, so no application made by another test can exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetFailureReporter({});
        ReportFailure(32739);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "Exception #32739 \\(no message available\\)\\.");
}

TEST(ReportFailure, DefaultShowsAStopBoxUntilDismissed) {
  EnsureApplication();
  SetFailureReporter([](unsigned) { ADD_FAILURE() << "the replaced reporter ran"; });
  SetFailureReporter({});

  bool seen = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  // ReportFailure blocks while the box is open, so the click is queued beforehand and runs inside
  // the box's own event loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      // Close whatever was shown so that a failing test cannot hang.
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* other = qobject_cast<QMessageBox*>(widget)) other->done(0);
      }
      return;
    }
    seen = true;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  ReportFailure(32735);

  ASSERT_TRUE(seen) << "no modal box was shown";
  EXPECT_EQ(title.toStdString(), "Unhandled Exception");
  EXPECT_EQ(text.toStdString(), "Exception #32735 (no message available).");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

}  // namespace
