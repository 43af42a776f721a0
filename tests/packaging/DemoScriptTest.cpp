// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/demo: a newcomer's first window. It builds the three programs only, not the
// tests and benchmarks, and starts the launcher on a scratch copy of demo/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/packaging/RunProgram.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Stands in for cmake: notes every call, and for a build makes a stub launcher that
// notes where it was started.
constexpr char kStubCmake[] =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$*\" >> \"$STUB_LOG\"\n"
    "if [ \"$1\" = --build ]; then\n"
    "  mkdir -p build/bin\n"
    "  printf '#!/bin/sh\\npwd -P > \"$LAUNCHER_LOG\"\\n' > build/bin/quizmenu\n"
    "  chmod +x build/bin/quizmenu\n"
    "fi\n";

// Builds a small repository around a copy of the real script, with stubs for setup and cmake. The
// script calls the stub cmake, which logs its arguments and, on a build, creates a stub launcher;
// the script starts that launcher, which logs its directory. The two logs are then the evidence
// for what was built and where the launcher ran.
TEST(DemoScript, BuildsOnlyTheThreeProgramsThenStartsTheLauncherOnACopy) {
  TScratchDir scratch;
  const fs::path root = scratch.Path() / "repo";
  fs::create_directories(root / "scripts");
  fs::copy_file(DEMO_SCRIPT, root / "scripts" / "demo");
  // Succeeds without doing anything, so the test installs nothing on the machine.
  WriteFile(root / "scripts" / "setup", "#!/bin/sh\nexit 0\n");
  WriteFile(root / "demo" / "TESTINFO.DAT", "Demo\r\nbank.dat\r\n");
  WriteFile(scratch.Path() / "stub bin" / "cmake", kStubCmake);
  for (const fs::path& program : {root / "scripts" / "demo", root / "scripts" / "setup",
                                  scratch.Path() / "stub bin" / "cmake"}) {
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  }
  // The script's scratch copy has to land under this TMPDIR, which lets the test recognise it by
  // its parent directory.
  const fs::path tmp = scratch.Path() / "tmp";
  fs::create_directories(tmp);
  const fs::path cmakeLog = scratch.Path() / "cmake.log";
  const fs::path launcherLog = scratch.Path() / "launcher.log";

  const TRunResult run =
      RunProgram(root / "scripts" / "demo", {},
                 {"PATH=" + (scratch.Path() / "stub bin").string() + ":/usr/bin:/bin",
                  "TMPDIR=" + tmp.string(), "STUB_LOG=" + cmakeLog.string(),
                  "LAUNCHER_LOG=" + launcherLog.string()},
                 scratch.Path());
  ASSERT_EQ(run.Status, 0) << run.Output;

  const std::string calls = ReadFile(cmakeLog);
  EXPECT_NE(calls.find("-S . -B build"), std::string::npos) << calls;
  size_t builds = 0;
  // The stub logs one call per line, so each piece from "--build" to the line's end is one build's
  // arguments. Searching on from at + 1 moves past the match just handled.
  for (size_t at = calls.find("--build"); at != std::string::npos;
       at = calls.find("--build", at + 1)) {
    ++builds;
    const std::string line = calls.substr(at, calls.find('\n', at) - at);
    // Matching the end of the line means that no further target can follow the three.
    EXPECT_TRUE(line.ends_with("--target quizrun quizmenu quizcheck")) << line;
  }
  EXPECT_EQ(builds, 1u) << calls;

  std::string started = ReadFile(launcherLog);
  // Must stop the test here, because back() on an empty string is undefined.
  ASSERT_FALSE(started.empty()) << "the launcher did not start\n" << run.Output;
  if (started.back() == '\n') started.pop_back();
  const fs::path kit(started);
  // The launcher prints its directory with pwd -P, links resolved, so tmp needs the same treatment
  // or a linked temporary directory would make equal places differ.
  EXPECT_EQ(kit.parent_path(), fs::canonical(tmp));
  EXPECT_EQ(ReadFile(kit / "TESTINFO.DAT"), "Demo\r\nbank.dat\r\n");
}

}  // namespace
