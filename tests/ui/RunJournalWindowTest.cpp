// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal as the runner's window keeps it: answers given with the mouse,
// the restart and exit commands, and kits without the journal.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/journal/JournalDirectory.h"
#include "kit/journal/Sha256.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/ui/RunnerTestKit.h"

namespace fs = std::filesystem;

namespace {

// Every file below a directory, with its size, so that any new file shows.
std::vector<std::string> Tree(const fs::path& directory) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // Directories get a word instead of a size, because file_size() is only meant for regular
    // files.
    files.push_back(entry.path().string() + " " +
                    (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
  }
  // The iterator gives no fixed order, so two snapshots can only be compared once sorted.
  std::sort(files.begin(), files.end());
  return files;
}

void ClickSlot(TMainWindow& window, int slot) {
  // The press answers with the highlighted slot, so the pointer has to get there first.
  MoveTo(window, SlotCentre(slot));
  Press(window, SlotCentre(slot));
}

class RunJournalWindow : public ::testing::Test {
 protected:
  // A value left in the caller's environment would otherwise influence where the journal goes.
  void SetUp() override { unsetenv(kResultsVariable); }
  TRunnerTestKit kit_;
};

TEST_F(RunJournalWindow, AWholeRunWithTheMouseWritesOneFinishedRecord) {
  const std::string bank = TRunnerTestKit::BankOf({2, 3});
  kit_.Kit.WriteBank(bank);
  // This folder in the kit switches the journal on, so it is made before the window opens.
  fs::create_directory(kit_.Kit.Dir() / "results");
  auto window = kit_.Open();
  // Both questions have slots 0 and 1. Alternating gives 18 answers in slot 0 and 17 in slot 1, a
  // mix of right and wrong.
  for (int i = 0; i < kRunLength; ++i) ClickSlot(*window, i % 2);
  ASSERT_EQ(window->Run().Finished, 1);
  // The window is gone before the records are read, so the single record also shows that closing a
  // finished run adds none.
  window.reset();

  const std::vector<TJournalRecord> records = JournalRecords(kit_.Kit.Dir() / "results");
  ASSERT_EQ(records.size(), 1u);
  const TJournalRecord& r = records[0];
  EXPECT_EQ(r.Status, kStatusFinished);
  EXPECT_EQ(r.Answered, 35);
  EXPECT_EQ(r.Correct + r.Errors, 35);
  // The percentage is cut down: 18 correct answers give 1800 / 35 = 51.
  EXPECT_EQ(r.Percent, r.Correct * 100 / 35);
  EXPECT_EQ(r.BankSize, static_cast<int64_t>(bank.size()));
  // Size and hash are those of the bank's bytes as written to the kit, which ties a record to its
  // exact bank.
  EXPECT_EQ(r.BankSha256, Sha256Hex(bank));
  ASSERT_EQ(r.Answers.size(), 35u);
  int right = 0;
  for (const TJournalAnswer& answer : r.Answers) {
    right += answer.Right;
    EXPECT_EQ(answer.Right, answer.Chosen == answer.CorrectAnswer) << answer.Question;
    EXPECT_EQ(answer.CorrectAnswer, "Answer 0");
    EXPECT_TRUE(answer.Question == "Question 0" || answer.Question == "Question 1");
  }
  // The answers are recounted one by one, so the total in the record has to agree with its own
  // list.
  EXPECT_EQ(right, r.Correct);
}

TEST_F(RunJournalWindow, RestartAndExitWriteTheirRecords) {
  kit_.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  // The folder is found under its upper-case name as well.
  fs::create_directory(kit_.Kit.Dir() / "RESULTS");
  auto window = kit_.Open();
  ClickSlot(*window, 0);
  ClickSlot(*window, 1);
  window->CmRestart();
  window->CmRestart();  // no answer since: no record
  ClickSlot(*window, 0);
  window->CmExit();
  window.reset();

  std::vector<TJournalRecord> records = JournalRecords(kit_.Kit.Dir() / "RESULTS");
  ASSERT_EQ(records.size(), 2u);
  // The order of the records is not relied on; sorting by Answered puts the restarted run with 2
  // before the exited one with 1.
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.Answered > b.Answered; });
  EXPECT_EQ(records[0].Status, kStatusRestarted);
  EXPECT_EQ(records[0].Answered, 2);
  EXPECT_EQ(records[1].Status, kStatusExited);
  EXPECT_EQ(records[1].Answered, 1);
}

TEST_F(RunJournalWindow, WithoutTheSwitchNothingIsWrittenOrSaid) {
  kit_.Kit.WriteBank(TRunnerTestKit::BankOf({2, 2}));
  const std::vector<std::string> before = Tree(kit_.Kit.Dir());
  const fs::path cwd = fs::current_path();
  // The current directory is watched too, in case a file lands there instead of in the kit.
  const std::vector<std::string> cwdBefore = Tree(cwd);
  const std::string said = CaptureStderr([&] {
    // The window lives inside the capture, so messages from opening and closing it are caught as
    // well.
    auto window = kit_.Open();
    ClickSlot(*window, 0);
    window->CmRestart();
    for (int i = 0; i < kRunLength; ++i) ClickSlot(*window, 1);
    window->CmRestart();
    ClickSlot(*window, 0);
    window->CmExit();
  });
  EXPECT_EQ(Tree(kit_.Kit.Dir()), before);
  EXPECT_EQ(Tree(cwd), cwdBefore);
  EXPECT_EQ(said, "");
}

// A journal folder that goes away, or cannot be written: the run goes on as before.
TEST_F(RunJournalWindow, AJournalThatCannotBeWrittenNeverStopsTheTest) {
  for (const bool vanish : {true, false}) {
    TRunnerTestKit kit;
    kit.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
    const fs::path results = kit.Kit.Dir() / "results";
    if (vanish) {
      fs::create_directory(results);
    } else {
      // Nobody, root included, can create a file in /proc.
      fs::create_directory_symlink("/proc/self", results);
    }
    const std::string said = CaptureStderr([&] {
      auto window = kit.Open();
      // The folder goes away after the start has seen it. remove() takes only an empty directory,
      // so nothing may have been written yet.
      if (vanish) fs::remove(results);
      ClickSlot(*window, 0);
      // One answer followed by a restart calls for a record, and the full run after it for a
      // second one.
      window->CmRestart();
      for (int i = 0; i < kRunLength; ++i) ClickSlot(*window, 0);
      EXPECT_EQ(window->Run().Finished, 1) << "vanish " << vanish;
      EXPECT_EQ(window->Run().Correct, kRunLength) << "vanish " << vanish;
    });
    // Two records fail here, yet at most one line may be printed.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
