// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "kit/journal/RunJournal.h"
#include "kit/journal/Sha256.h"
#include "tests/common/ScriptedRandom.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;

namespace {

// A bank of one question with two answers, its texts in Windows-1251 bytes.
TBank Cp1251Bank() {
  TBank bank;
  // The reference stays good only while no further question is added to the bank, as growth could
  // move its elements.
  TQuestion& question = bank.emplace_back("\xD1\xEA\xEE\xEB\xFC\xEA\xEE?", 2);  // "Сколько?"
  // The answer added first is the right one, and the records are expected to name it as
  // CorrectAnswer.
  question.AddAnswer("\xE4\xE2\xE0");                                           // "два"
  question.AddAnswer("\xF2\xF0\xE8");                                           // "три"
  return bank;
}

// Answers the run on screen in a slot, as the window does.
void AnswerIn(TTestRun& run, TRunJournal& journal, int slot) {
  // The order matters: the answer is placed before it is scored, and the journal is told of it
  // before the run moves on from the question. Advanced comes last, when the run already knows
  // whether it is finished, and after the final answer that is when the record appears.
  run.PlaceCorrectAnswer();
  const bool right = run.ScoreAnswer(slot);
  journal.Answer(run, slot, right);
  run.AdvanceRun();
  journal.Advanced(run);
}

// Gives each test a folder and a random source of its own, so the records found there come from
// that test alone.
class RunJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    // Variables set by one test outlive it within the process, and a later test expects an empty
    // pupil.
    for (const char* name : {kPupilVariable, kClassVariable, kTestVariable}) unsetenv(name);
  }
  TScratchDir dir_;
  TScriptedRandom random_;
};

TEST_F(RunJournal, AWholeRunWritesOneFinishedRecord) {
  setenv(kPupilVariable, "Иванов Пётр", 1);
  setenv(kClassVariable, "7А", 1);
  setenv(kTestVariable, "Счёт", 1);
  TRunJournal journal = TRunJournal::Into(dir_.Path());
  // These bytes are unrelated to the questions in the run: the size and hash in the record must
  // come from what SetBank was given.
  const std::string bankBytes = "bank bytes as read";
  journal.SetBank(bankBytes, TTextEncoding::Cp1251);
  TTestRun run(Cp1251Bank(), random_);
  // The scripted source places the correct answer in slot 0 every time: slot 0 is
  // right and slot 1 wrong.
  for (int i = 0; i < kRunLength; ++i) {
    EXPECT_TRUE(FileNames(dir_.Path()).empty()) << "a record before the run ended, answer " << i;
    AnswerIn(run, journal, i % 3 == 0 ? 1 : 0);
  }
  ASSERT_EQ(run.Finished, 1);
  journal.Ending(run);  // the runner closes on the results screen: nothing more

  const std::vector<TJournalRecord> records = JournalRecords(dir_.Path());
  ASSERT_EQ(records.size(), 1u);
  const TJournalRecord& r = records[0];
  EXPECT_EQ(r.Status, kStatusFinished);
  EXPECT_EQ(r.Pupil, "Иванов Пётр");
  EXPECT_EQ(r.Class, "7А");
  EXPECT_EQ(r.Test, "Счёт");
  EXPECT_FALSE(r.Host.empty());
  EXPECT_FALSE(r.User.empty());
  EXPECT_EQ(r.BankSize, static_cast<int64_t>(bankBytes.size()));
  EXPECT_EQ(r.BankSha256, Sha256Hex(bankBytes));
  EXPECT_EQ(r.Answered, 35);
  EXPECT_EQ(r.Correct, run.Correct);
  EXPECT_EQ(r.Errors, run.Errors);
  // Slot 1 is chosen at 0, 3 and so on up to 33, which makes 12 wrong answers and leaves 23 of 35.
  EXPECT_EQ(r.Correct, 23);
  EXPECT_EQ(r.Percent, run.PercentCorrect());
  ASSERT_EQ(r.Answers.size(), 35u);
  // The bank holds Windows-1251 bytes, while these expected texts are UTF-8, so the journal must
  // have converted them.
  EXPECT_EQ(r.Answers[0].Question, "Сколько?");
  EXPECT_EQ(r.Answers[0].CorrectAnswer, "два");
  EXPECT_EQ(r.Answers[0].Chosen, "три");
  EXPECT_FALSE(r.Answers[0].Right);
  EXPECT_EQ(r.Answers[1].Chosen, "два");
  EXPECT_TRUE(r.Answers[1].Right);
  EXPECT_GE(r.Answers[1].Seconds, 0);
  EXPECT_LE(r.Answers[1].Seconds, 5);
  EXPECT_EQ(r.Answers[1].AnswerCount, 2) << "the answers the pupil chose from";
  // Date and time take 19 characters and an offset such as +03:00 takes 6.
  EXPECT_EQ(r.Started.size(), 25u) << r.Started;
  // With a fixed width and the same offset, comparing the texts compares the times.
  EXPECT_LE(r.Started, r.Finished);
}

TEST_F(RunJournal, RestartAndEndWriteTheRunSoFarOnlyWhenAnswered) {
  TRunJournal journal = TRunJournal::Into(dir_.Path());
  TTestRun run(Cp1251Bank(), random_);
  // A restart before any answer writes nothing.
  journal.Restarting(run);
  run.StartRun();
  EXPECT_TRUE(FileNames(dir_.Path()).empty());

  AnswerIn(run, journal, 0);
  AnswerIn(run, journal, 1);
  // Called before StartRun, while the run still holds the score of the two answers to be recorded.
  journal.Restarting(run);
  run.StartRun();
  AnswerIn(run, journal, 0);
  journal.Ending(run);
  journal.Ending(run);  // once only

  std::vector<TJournalRecord> records = JournalRecords(dir_.Path());
  ASSERT_EQ(records.size(), 2u);
  // Sorting by the number of answers puts the restarted run, with 2, ahead of the exited one, with
  // 1, whatever their file names are.
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.Answered > b.Answered; });
  EXPECT_EQ(records[0].Status, kStatusRestarted);
  EXPECT_EQ(records[0].Answered, 2);
  EXPECT_EQ(records[0].Correct, 1);
  EXPECT_EQ(records[0].Errors, 1);
  EXPECT_EQ(records[0].Percent, 2);  // 1 of 35, as the screen would show it
  EXPECT_EQ(records[0].Pupil, "");   // started without the launcher
  EXPECT_EQ(records[1].Status, kStatusExited);
  EXPECT_EQ(records[1].Answered, 1);
  EXPECT_EQ(records[1].Answers.size(), 1u);
}

TEST_F(RunJournal, AFinishedRunIsNotWrittenAgainByARestartOrTheEnd) {
  TRunJournal journal = TRunJournal::Into(dir_.Path());
  TTestRun run(Cp1251Bank(), random_);
  for (int i = 0; i < kRunLength; ++i) AnswerIn(run, journal, 0);
  // The last answer has already written the record, so this call must add nothing, and the later
  // Ending finds a new run without answers.
  journal.Restarting(run);
  run.StartRun();
  journal.Ending(run);
  EXPECT_EQ(FileNames(dir_.Path()).size(), 1u);
}

TEST_F(RunJournal, OffItWritesNothing) {
  // An empty path turns the journal off, and its calls must then stay harmless and silent.
  TRunJournal journal = TRunJournal::Into({});
  EXPECT_FALSE(journal.On());
  journal.SetBank("x", TTextEncoding::Cp1251);
  TTestRun run(Cp1251Bank(), random_);
  AnswerIn(run, journal, 0);
  const std::string said = CaptureStderr([&] {
    journal.Restarting(run);
    AnswerIn(run, journal, 0);
    journal.Ending(run);
  });
  EXPECT_EQ(said, "");
  EXPECT_TRUE(FileNames(dir_.Path()).empty());
}

// The failure is said once per process: the test runs in a process of its own.
TEST_F(RunJournal, AJournalThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  const fs::path gone = dir_.Path() / "gone";
  fs::create_directory(gone);
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  // The child has its own copy of the once-only state, so earlier failures in other tests cannot
  // affect the count made here.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(output[1], 2);
    close(output[0]);
    TRunJournal journal = TRunJournal::Into(gone);
    fs::remove(gone);  // the folder vanishes in the middle of the run
    TScriptedRandom random;
    TTestRun run(Cp1251Bank(), random);
    AnswerIn(run, journal, 0);
    journal.Restarting(run);
    run.StartRun();
    for (int i = 0; i < kRunLength; ++i) AnswerIn(run, journal, 0);
    // The exit status carries the result to the parent. _exit skips destructors, so the child does
    // not run the fixture's cleanup as well.
    _exit(run.Finished == 1 && run.Correct == kRunLength ? 0 : 1);
  }
  // The parent must close its own writing end, or the read below would never see the end of the
  // pipe.
  close(output[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(output[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
  // exit.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Two records fail to be written, the restarted and the finished one, yet only one line may
  // appear.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("quizrun: "), std::string::npos) << said;
  EXPECT_NE(said.find("gone"), std::string::npos) << said;
}

}  // namespace
