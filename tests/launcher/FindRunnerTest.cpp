// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "launcher/FindRunner.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Checks which path FindRunner returns for a launcher directory, a PATH string and, optionally, a
// runner name. SetUp builds a scratch tree of executable files, one unexecutable file and one
// folder, all called quizrun, and moves the process into tests, where a runner lies within reach
// of a relative path. The tests then compare results with paths in that tree, an empty path
// standing for no runner found. TearDown puts the working directory back, because it belongs to
// the whole process.
class FindRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"bin", "nobin", "path1", "path2", "tests", "plain"}) {
      fs::create_directories(dir_ / sub);
    }
    Program("bin/quizrun", true);
    Program("path2/quizrun", true);
    Program("tests/quizrun", true);
    Program("plain/quizrun", false);
    fs::create_directories(dir_ / "path1" / "quizrun");  // a folder, not a program
    saved_ = fs::current_path();
    fs::current_path(dir_ / "tests");
  }
  void TearDown() override {
    fs::current_path(saved_);
  }
  void Program(const std::string& name, bool executable) {
    std::ofstream(dir_ / name) << "#!/bin/sh\n";
    // owner_all gives mode 0700 and owner_read 0400, so plain/quizrun can be read but not started.
    fs::permissions(dir_ / name, executable ? fs::perms::owner_all : fs::perms::owner_read);
  }
  TScratchDir scratch_;
  // Initialised from scratch_, so it has to stay declared after it.
  fs::path dir_ = scratch_.Path();
  fs::path saved_;
};

TEST_F(FindRunnerTest, BesideTheLauncherThenAbsolutePathEntries) {
  const std::string d = dir_.string();
  const struct {
    const char* Name;
    fs::path Launcher;
    std::string Path;
    fs::path Found;  // empty: none
  } cases[] = {
      {"beside the launcher", dir_ / "bin", d + "/path2", dir_ / "bin/quizrun"},
      {"through PATH", dir_ / "nobin", d + "/path1:" + d + "/path2", dir_ / "path2/quizrun"},
      {"not executable is passed over", dir_ / "plain", d + "/path2", dir_ / "path2/quizrun"},
      {"current directory in PATH is never used", dir_ / "nobin", ".::tests:" + d + "/nobin", {}},
      {"relative launcher directory is not used", "tests", "", {}},
      {"none at all", dir_ / "nobin", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindRunner(c.Launcher, c.Path), c.Found) << c.Name;
}

TEST_F(FindRunnerTest, TheClassRunnerByItsOwnName) {
  const std::string d = dir_.string();
  // Beside the launcher stands the kit's runner only: it is never taken for the other.
  EXPECT_EQ(FindRunner(dir_ / "bin", "", kClassRunnerName), fs::path());
  // The same search is repeated as files are added: first in PATH alone, then beside the launcher
  // too, which must win.
  Program("path2/quizrun-class", true);
  EXPECT_EQ(FindRunner(dir_ / "bin", d + "/path2", kClassRunnerName),
            dir_ / "path2/quizrun-class");
  Program("bin/quizrun-class", true);
  EXPECT_EQ(FindRunner(dir_ / "bin", d + "/path2", kClassRunnerName), dir_ / "bin/quizrun-class");
  EXPECT_EQ(FindRunner(dir_ / "bin", d + "/path2"), dir_ / "bin/quizrun");
}

}  // namespace
