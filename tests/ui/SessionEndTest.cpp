// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a session under the runner: each signal of a logout or Ctrl+C reaches the
// message loop, which records the run as closing the window would and ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "kit/journal/JournalDirectory.h"
#include "runner/ui/SessionEnd.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/ui/RunnerTestKit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLoopGaveUp = 99;

void ClickSlot(TMainWindow& window, int slot) {
  MoveTo(window, SlotCentre(slot));
  Press(window, SlotCentre(slot));
}

// Runs the application's loop until something ends it; kLoopGaveUp after 10 seconds.
int RunLoop() {
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(kLoopGaveUp); });
  giveUp.start(10000);
  return QApplication::exec();
}

class SessionEnd : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv(kResultsVariable); }
  TRunnerTestKit kit_;
};

TEST_F(SessionEnd, EachSignalRecordsTheRunSoFarOnceAndEndsTheLoop) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    const fs::path results = kit_.Kit.Dir() / ("results-" + std::to_string(signal));
    fs::create_directory(results);
    setenv(kResultsVariable, results.c_str(), 1);
    kit_.Kit.WriteBank(TRunnerTestKit::BankOf({2, 3}));
    auto window = kit_.Open();
    ClickSlot(*window, 0);
    ClickSlot(*window, 1);
    int records = 0;
    {
      TSessionEnd sessionEnd([&] {
        ++records;
        window->SessionEnding();
      });
      // Sent while the loop runs, as a logout sends it.
      QTimer::singleShot(0, [signal] { raise(signal); });
      EXPECT_EQ(RunLoop(), 0) << "signal " << signal;
      EXPECT_EQ(sessionEnd.Signal(), signal);
    }
    EXPECT_EQ(records, 1) << "signal " << signal;
    window.reset();  // the window's own end adds nothing

    const std::vector<TJournalRecord> written = JournalRecords(results);
    ASSERT_EQ(written.size(), 1u) << "signal " << signal;
    EXPECT_EQ(written[0].Status, kStatusExited);
    EXPECT_EQ(written[0].Answered, 2);
    EXPECT_EQ(written[0].Answers.size(), 2u);
    unsetenv(kResultsVariable);
  }
}

TEST_F(SessionEnd, ASignalIgnoredAtStartStaysIgnoredAndTheHandlersGoWithIt) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  {
    TSessionEnd sessionEnd([] {});
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "nohup must keep the runner alive";
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL);
    // The ignored signal changes nothing: the loop goes on until it is ended otherwise.
    QTimer::singleShot(0, [] { raise(SIGHUP); });
    QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(RunLoop(), 7);
    EXPECT_EQ(sessionEnd.Signal(), 0);
  }
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the handlers outlived the session end";
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
