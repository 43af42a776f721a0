// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal of the real runner on an X server, answered with synthetic
// mouse clicks: a whole run, a restart, an exit, the signals of a logout and the X
// server gone each leave their record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/KitFixture.h"
#include "tests/common/PrivateXServer.h"
#include "tests/common/ShellOutput.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/common/SkipOrFail.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The window is 640 x 480, centred on the 1024 x 768 screen of scripts/test.
constexpr int kLeft = 192;
constexpr int kTop = 144;
const int kSlotX = kLeft + 30 + TKitFixture::kSlotWidth / 2;
const int kSlotY = kTop + 150 + TKitFixture::kSlotHeight / 2;
constexpr int kRestartX = kLeft + 480;
constexpr int kExitX = kLeft + 586;
constexpr int kButtonY = kTop + 22;
// The progress bar: 260 pixels from (7, 460), 12 high; green for the right answers.
constexpr int kBarLeft = kLeft + 7;
constexpr int kBarY = kTop + 466;
constexpr int kBarLength = 260;

std::string Shell(const std::string& command) { return ShellOutput(command); }

// The runner started in a kit on the display, with a pupil; killed with the object.
class TRunner {
 public:
  TRunner(const std::string& display, const fs::path& kit) : display_(display) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("QUIZKIT_PUPIL", "Иванов Пётр", 1);
      setenv("QUIZKIT_CLASS", "7А", 1);
      setenv("QUIZKIT_TEST", "Проверка", 1);
      unsetenv("QUIZKIT_RESULTS");
      if (chdir(kit.c_str()) != 0) _exit(127);
      execl(QUIZRUN_PATH, "quizrun", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TRunner() {
    if (!reaped_ && pid_ > 0 && kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
  }
  bool WindowShown() {
    const std::string id =
        Shell("DISPLAY=" + display_ + " timeout 20 xdotool search --sync --onlyvisible --pid " +
              std::to_string(pid_) + " | head -n 1");
    std::this_thread::sleep_for(500ms);
    return !id.empty();
  }
  void Xdotool(const std::string& commands) {
    Shell("DISPLAY=" + display_ + " xdotool " + commands);
  }
  // Waits up to 10 seconds for the runner to end; its exit status, or -1.
  int Wait() {
    const int status = WaitStatus();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The same, the status as waitpid gives it; -1 when the runner did not end.
  int WaitStatus() {
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }
  void Signal(int signal) { kill(pid_, signal); }
  QImage Screenshot(const fs::path& file) {
    Shell("DISPLAY=" + display_ + " import -window root '" + file.string() + "' 2>/dev/null");
    return QImage(QString::fromStdString(file.string()));
  }

 private:
  std::string display_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

std::string Click(int x, int y) {
  return "mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1 ";
}

TEST(JournalOnX, AWholeRunWithTheMouseWritesOneFinishedRecordMatchingTheScreen) {
  const char* display = std::getenv("QUIZKIT_X_DISPLAY");
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(display && *display, "an X server (QUIZKIT_X_DISPLAY)");
  TKitFixture kit;
  kit.WriteBank("Question\r\n2\r\nRight\r\nWrong\r\n\r\n");
  fs::create_directory(kit.Dir() / "results");
  TRunner runner(display, kit.Dir());
  ASSERT_TRUE(runner.WindowShown()) << "no runner window appeared";

  // Clicks on slot 0, each after the verdict's second, until the run is over; the
  // correct answer lands in slot 0 or 1 at random, so the score is the runner's own.
  // A click that a busy machine delivers inside a verdict's second is thrown away by
  // the runner, so the clicks are counted by the record, not here.
  runner.Xdotool(Click(kSlotX, kSlotY) + "sleep 1.4");
  int clicks = 1;
  for (; clicks < 60 && FileNames(kit.Dir() / "results").empty(); ++clicks) {
    runner.Xdotool("click 1 sleep 1.4");
  }
  EXPECT_GE(clicks, 35);
  std::this_thread::sleep_for(500ms);
  const QImage screen = runner.Screenshot(kit.Dir() / "shot.png");
  ASSERT_FALSE(screen.isNull());

  const std::vector<TJournalRecord> records = JournalRecords(kit.Dir() / "results");
  ASSERT_EQ(records.size(), 1u) << "the record is written after the 35th answer";
  const TJournalRecord& r = records[0];
  EXPECT_EQ(r.Status, "finished");
  EXPECT_EQ(r.Pupil, "Иванов Пётр");
  EXPECT_EQ(r.Class, "7А");
  EXPECT_EQ(r.Test, "Проверка");
  EXPECT_EQ(r.Answered, 35);
  EXPECT_EQ(r.Correct + r.Errors, 35);
  EXPECT_EQ(r.Percent, r.Correct * 100 / 35);
  // The green part of the bar on the results screen is the record's right answers.
  int green = 0;
  for (int x = kBarLeft; x < kBarLeft + kBarLength; ++x) {
    green += (screen.pixel(x, kBarY) & 0xFFFFFF) == 0x00FF00;
  }
  EXPECT_EQ(green, r.Correct * kBarLength / 35) << "correct " << r.Correct;
  for (const TJournalAnswer& answer : r.Answers) EXPECT_GT(answer.Seconds, 0.1);

  runner.Xdotool(Click(kExitX, kButtonY));
  EXPECT_EQ(runner.Wait(), 0);
  EXPECT_EQ(JournalRecords(kit.Dir() / "results").size(), 1u) << "a finished run is written once";
}

TEST(JournalOnX, ARestartAndAnExitWriteTheirRecords) {
  const char* display = std::getenv("QUIZKIT_X_DISPLAY");
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(display && *display, "an X server (QUIZKIT_X_DISPLAY)");
  TKitFixture kit;
  kit.WriteBank("Question\r\n2\r\nRight\r\nWrong\r\n\r\n");
  fs::create_directory(kit.Dir() / "Results");
  TRunner runner(display, kit.Dir());
  ASSERT_TRUE(runner.WindowShown()) << "no runner window appeared";
  // Two seconds after each answer: a busy machine may take longer than the verdict's.
  runner.Xdotool(Click(kSlotX, kSlotY) + "sleep 2 click 1 sleep 2 " + Click(kRestartX, kButtonY) +
                 "sleep 1 " + Click(kSlotX, kSlotY) + "sleep 2 " + Click(kExitX, kButtonY));
  EXPECT_EQ(runner.Wait(), 0);

  std::vector<TJournalRecord> records = JournalRecords(kit.Dir() / "Results");
  ASSERT_EQ(records.size(), 2u);
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.Answered > b.Answered; });
  EXPECT_EQ(records[0].Status, "restarted");
  EXPECT_EQ(records[0].Answered, 2);
  EXPECT_EQ(records[1].Status, "exited");
  EXPECT_EQ(records[1].Answered, 1);
}

// A logout or a shutdown ends the runner with a signal: the answers given so far are
// recorded as a closed window's, and the runner ends as the signal would end it.
TEST(JournalOnX, EachSignalOfALogoutRecordsTheAnswersGiven) {
  const char* display = std::getenv("QUIZKIT_X_DISPLAY");
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(display && *display, "an X server (QUIZKIT_X_DISPLAY)");
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    TKitFixture kit;
    kit.WriteBank("Question\r\n2\r\nRight\r\nWrong\r\n\r\n");
    fs::create_directory(kit.Dir() / "results");
    TRunner runner(display, kit.Dir());
    ASSERT_TRUE(runner.WindowShown()) << "no runner window appeared, signal " << signal;
    runner.Xdotool(Click(kSlotX, kSlotY) + "sleep 2 click 1 sleep 2");
    runner.Signal(signal);
    const int status = runner.WaitStatus();
    ASSERT_NE(status, -1) << "the runner outlived signal " << signal;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal << ", status " << status;

    const std::vector<TJournalRecord> records = JournalRecords(kit.Dir() / "results");
    ASSERT_EQ(records.size(), 1u) << "signal " << signal;
    EXPECT_EQ(records[0].Status, "exited");
    EXPECT_EQ(records[0].Answered, 2) << "signal " << signal;
    EXPECT_EQ(records[0].Answers.size(), 2u);
    EXPECT_EQ(records[0].Pupil, "Иванов Пётр");
  }
}

// The X server gone under the runner (its session ended without a word): Qt ends the
// program, and the answers given are recorded on the way out.
TEST(JournalOnX, AnXServerKilledUnderTheRunnerLeavesTheAnswersGiven) {
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(std::getenv("QUIZKIT_X_DISPLAY"), "an X server (QUIZKIT_X_DISPLAY)");
  TPrivateXServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  TKitFixture kit;
  kit.WriteBank("Question\r\n2\r\nRight\r\nWrong\r\n\r\n");
  fs::create_directory(kit.Dir() / "results");
  TRunner runner(server.Display(), kit.Dir());
  ASSERT_TRUE(runner.WindowShown()) << "no runner window appeared";
  runner.Xdotool(Click(kSlotX, kSlotY) + "sleep 2");
  server.Kill();
  const int status = runner.WaitStatus();
  ASSERT_NE(status, -1) << "the runner outlived its X server";
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status << ": no abort, no core";

  const std::vector<TJournalRecord> records = JournalRecords(kit.Dir() / "results");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Status, "exited");
  EXPECT_EQ(records[0].Answered, 1);
  EXPECT_EQ(records[0].Answers.size(), 1u);
}

}  // namespace
