// SPDX-License-Identifier: GPL-3.0-or-later
// The runner comes up on the demo kit with each of its banks.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FailureReport.h"
#include "runner/ui/MainWindow.h"
#include "tests/common/ScratchDir.h"
#include "tests/common/ScriptedRandom.h"

namespace fs = std::filesystem;

namespace {

TEST(DemoKit, RunnerStartsOnEveryBankWithoutAFailure) {
  TScratchDir scratch;
  const fs::path kit = scratch.Path() / "demo";
  // The loop replaces tests.dat, so it works on a scratch copy and leaves the demo kit's own
  // directory as it was.
  fs::copy(QUIZKIT_DEMO_DIR, kit, fs::copy_options::recursive);
  std::vector<unsigned> reported;
  SetFailureReporter([&](unsigned n) { reported.push_back(n); });
  for (const char* bank : {"geograf.dat", "arifm.dat", "orfogr.dat"}) {
    // From the second bank on, tests.dat is already there, and without overwrite_existing the copy
    // would throw.
    fs::copy_file(kit / bank, kit / "tests.dat", fs::copy_options::overwrite_existing);
    TScriptedRandom random;
    try {
      TMainWindow window(kit, &random);
      EXPECT_GE(window.Run().Bank->size(), 40u) << bank;
      EXPECT_GE(window.Run().ShownSlots(), 2) << bank;
      if (const char* shots = std::getenv("QUIZKIT_SAVE_SCREENS")) {
        // The bank's extension stays in the name, as in arifm.dat.png.
        window.Canvas().save(QString::fromStdString(std::string(shots) + "/" + bank + ".png"));
      }
    } catch (const TPlatformFailure& failure) {
      // Caught inside the loop, so one bank's failure still lets the next ones run.
      ADD_FAILURE() << bank << ": failure " << failure.Number();
    }
  }
  // The reporter holds a reference to the local vector, so it is replaced before that vector goes.
  SetFailureReporter({});
  EXPECT_TRUE(reported.empty());
}

}  // namespace
