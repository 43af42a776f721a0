// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher and the real runner on an X server, driven by synthetic input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "tests/common/ScratchDir.h"
#include "tests/common/ShellOutput.h"
#include "tests/launcher/LauncherOnX.h"
#include "tests/common/SkipOrFail.h"

namespace fs = std::filesystem;

namespace {

// Drives the real launcher through one run: pick a title, press the run button, then close the
// launcher while the runner stays up. SetUp builds a kit in a scratch directory, StartLauncher
// forks the program there, and the test follows both processes by their numbers. Those numbers
// live in the fixture, so TearDown can end whatever a failed assertion left running.
class QuizmenuX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("QUIZKIT_X_DISPLAY");
    QUIZKIT_SKIP_OR_FAIL_WITHOUT(display && *display, "an X server (QUIZKIT_X_DISPLAY)");
#ifndef QUIZRUN_PATH
    GTEST_SKIP() << "the runner is not part of this build";
#else
    ::setenv("DISPLAY", display, 1);
    kit_ = scratch_.Path();
    fs::create_directories(kit_ / "bin");
    for (const auto& entry : fs::directory_iterator(DEMO_DIR)) {
      if (entry.path().extension() == ".bmp")
        fs::copy_file(entry.path(), kit_ / entry.path().filename());
    }
    // Copies, so that each program finds the other beside itself.
    fs::copy_file(QUIZMENU_PATH, kit_ / "bin" / "quizmenu");
    fs::copy_file(QUIZRUN_PATH, kit_ / "bin" / "quizrun");
#endif
  }

  void TearDown() override {
    // Zero means no process and must be skipped, since kill with 0 would signal the test's own
    // process group.
    for (pid_t* pid : {&launcher_, &runner_}) {
      if (*pid > 0) ::kill(*pid, SIGTERM);
    }
    // Only the launcher is a child of this process; the runner was started by the launcher and
    // cannot be waited for here.
    if (launcher_ > 0) ::waitpid(launcher_, nullptr, 0);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(kit_ / name, std::ios::binary) << bytes;
  }

  // Starts the launcher in the kit directory; returns its window.
  std::string StartLauncher() {
    // If the directory change or the exec fails, the child leaves through _exit, so it neither
    // continues the tests nor flushes the parent's buffered output a second time.
    launcher_ = ::fork();
    if (launcher_ == 0) {
      if (::chdir(kit_.c_str()) == 0) {
        const std::string program = (kit_ / "bin" / "quizmenu").string();
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    std::string window;
    // The lambda stores each answer in window, which is therefore still empty if the deadline
    // passes.
    WaitFor([&] { return !(window = VisibleWindowOf(launcher_)).empty(); });
    return window;
  }

  TScratchDir scratch_;
  fs::path kit_;
  pid_t launcher_ = 0;
  pid_t runner_ = 0;
};

TEST_F(QuizmenuX11Test, RunsTheSecondTestAndStaysWhileTheRunnerRuns) {
  // Windows-1251 titles; two small banks of different content.
  Write("TESTINFO.DAT",
        "\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF\r\nfirst.dat\r\n"
        "\xC0\xF0\xE8\xF4\xEC\xE5\xF2\xE8\xEA\xE0\r\nsecond.dat\r\n");
  // The banks differ so that the content of tests.dat tells which title was run.
  const std::string first = "\xD1\xF2\xEE\xEB\xE8\xF6\xE0?\n2\nA\nB\n\n";
  const std::string second = "2+2=?\n3\n4\n5\n22\n\n3*3=?\n2\n9\n6\n\n";
  Write("first.dat", first);
  Write("second.dat", second);

  const std::string launcherWindow = StartLauncher();
  ASSERT_FALSE(launcherWindow.empty()) << "no launcher window";
  const std::string xdo = "xdotool mousemove --sync --window " + launcherWindow + " ";
  // The second title: click the first, then one down.
  std::system((xdo + std::to_string(kFirstTitleX) + " " + std::to_string(kFirstTitleY) +
               " click 1 sleep 0.2 key Down sleep 0.2")
                  .c_str());
  // With the constants for an unframed window this clicks at (190, 374), relative to the
  // launcher's window.
  std::system(
      (xdo + std::to_string(kRunButtonX) + " " + std::to_string(kRunButtonY) + " click 1").c_str());

  const fs::path runnerProgram = kit_ / "bin" / "quizrun";
  // Kept in the fixture as soon as it is found, so that TearDown ends the runner even when a later
  // assertion returns early.
  ASSERT_TRUE(WaitFor([&] { return (runner_ = ProcessOf(runnerProgram)) != 0; }))
      << "no runner started";
  std::string runnerWindow;
  ASSERT_TRUE(WaitFor([&] { return !(runnerWindow = VisibleWindowOf(runner_)).empty(); }))
      << "no runner window";
  EXPECT_EQ(ReadFile(kit_ / "tests.dat"), second);

  std::system(("xdotool windowfocus --sync " + launcherWindow + " key Escape").c_str());
  int status = -1;
  // With WNOHANG waitpid gives 0 while the launcher runs and its number once it has ended, which
  // also collects it.
  EXPECT_TRUE(WaitFor([&] { return ::waitpid(launcher_, &status, WNOHANG) == launcher_; }))
      << "the launcher is still running";
  // Already collected: its number may be reused, so TearDown must not signal or wait for it.
  launcher_ = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Signal 0 delivers nothing and only asks whether the process exists; the window check after it
  // shows that the runner is still on screen.
  EXPECT_EQ(::kill(runner_, 0), 0) << "the runner ended with the launcher";
  EXPECT_EQ(VisibleWindowOf(runner_), runnerWindow);
}

}  // namespace
