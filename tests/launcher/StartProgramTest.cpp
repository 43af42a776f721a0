// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the runner: where and how it runs, what cannot be started, and that a
// finished runner is collected while the launcher goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "launcher/StartProgram.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Starts a small shell script through StartProgram and judges the start by the report the script
// leaves in its working directory. Waiting runs the Qt event loop, so the launcher side can go on
// working meanwhile, and /proc shows whether ended children were collected. The refusals use the
// same script, so an unwanted start would leave a report too.
constexpr int kWaitMs = 10000;

// Writes down its process, its session, where it runs and one variable, then ends.
constexpr char kReporter[] =
    "#!/bin/sh\n"
    "read -r _ _ _ _ _ session _ < /proc/$$/stat\n"
    "printf '%s\\n' \"$$ $session\" \"$PWD\" \"$QUIZKIT_START_TEST\" > report.tmp\n"
    "mv report.tmp report.txt\n";

// The temporary stream closes the file before chmod, and so before any start: Linux refuses to
// execute a file that is still open for writing.
void WriteProgram(const fs::path& path, const char* text, mode_t mode) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as empty, which Zombies relies on when a process vanishes
// between the listing and the read.
std::string Read(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The launcher's children that ended and were not collected.
int Zombies() {
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = Read(entry.path() / "stat");
    // The program name stands in parentheses and may itself hold spaces or ')', so the fields are
    // counted from the last one: "12 (a) b) Z 7" leaves " Z 7", state Z and parent 7.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    if (state == 'Z' && parent == getpid()) ++count;
  }
  return count;
}

// Runs the event loop until done() holds or the time is up.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < kWaitMs) QTest::qWait(20);
  // Asked once more after the loop, so a condition that came true during the last wait still
  // counts; done() must bear being called again.
  return done();
}

TEST(StartProgram, RunsInItsDirectoryInASessionOfItsOwnAndIsCollectedWhenItEnds) {
  const TScratchDir scratch;
  const fs::path program = scratch.Path() / "reporter";
  WriteProgram(program, kReporter, 0755);
  const fs::path kit = scratch.Path() / "kit";
  fs::create_directory(kit);
  ASSERT_TRUE(StartProgram(program, kit, {{"QUIZKIT_START_TEST", "да"}}));
  // The script renames its finished report into place, so once this name exists the content is
  // complete.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(kit / "report.txt"); }));
  std::istringstream report(Read(kit / "report.txt"));
  long pid = 0;
  long session = 0;
  std::string directory;
  std::string variable;
  report >> pid >> session;
  // Extraction stops before the line feed; without this the first getline would return an empty
  // directory.
  report.ignore();
  std::getline(report, directory);
  std::getline(report, variable);
  // A session bears the number of the process that created it, so equality means the program leads
  // its own.
  EXPECT_EQ(session, pid);
  EXPECT_EQ(fs::path(directory), kit);
  EXPECT_EQ(variable, "да");
  EXPECT_TRUE(WaitFor([] { return Zombies() == 0; }));
}

TEST(StartProgram, WhatCannotBeStartedIsSaidSo) {
  const TScratchDir scratch;
  const fs::path plain = scratch.Path() / "plain";
  WriteProgram(plain, kReporter, 0644);
  const fs::path program = scratch.Path() / "reporter";
  WriteProgram(program, kReporter, 0755);
  // Each row spoils one thing. The last two name a runnable program and an existing directory,
  // leaving the variable's name as the sole reason to refuse.
  const struct {
    const char* Name;
    fs::path Program;
    fs::path Directory;
    TEnvironment Extra;
  } cases[] = {
      {"no program named", "", scratch.Path(), {}},
      {"no such program", scratch.Path() / "missing", scratch.Path(), {}},
      {"not executable", plain, scratch.Path(), {}},
      {"a folder", scratch.Path(), scratch.Path(), {}},
      {"no such directory", program, scratch.Path() / "missing", {}},
      {"a variable's name with '='", program, scratch.Path(), {{"A=B", "c"}}},
      {"an empty variable name", program, scratch.Path(), {{"", "c"}}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(StartProgram(c.Program, c.Directory, c.Extra)) << c.Name;
  }
  EXPECT_FALSE(fs::exists(scratch.Path() / "report.txt"));
}

}  // namespace
