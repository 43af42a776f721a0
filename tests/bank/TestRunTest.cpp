// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/bank/TestRun.h"
#include "tests/common/ScriptedRandom.h"

namespace {

// Drives TTestRun with scripted random numbers, so that each question and slot dealt is known
// beforehand. Creating or starting a run draws the question as the number modulo the bank's size;
// PlaceCorrectAnswer then draws the slot modulo the slots shown, ScoreAnswer judges a slot against
// that placement, and AdvanceRun moves on or finishes. MakeBank numbers the texts, and answer 0 is
// the correct one. Scripts therefore list the question's number first and the slots' after it.
TBank MakeBank(std::initializer_list<int> answerCounts) {
  TBank bank;
  int q = 0;
  for (const int n : answerCounts) {
    TQuestion& question = bank.emplace_back("Q" + std::to_string(q++), n);
    for (int a = 0; a < n; ++a) question.AddAnswer("A" + std::to_string(a));
  }
  return bank;
}

TEST(TestRun, StartsWithCountersAtZero) {
  TScriptedRandom random({7});
  TTestRun run(MakeBank({4, 4, 4}), random);
  EXPECT_EQ(run.Finished, 0);
  EXPECT_EQ(run.Answered, 0);
  EXPECT_EQ(run.Correct, 0);
  EXPECT_EQ(run.Errors, 0);
  EXPECT_EQ(run.RunLength, 35);
  EXPECT_EQ(run.Current, 7 % 3);
  // The counter shows the question being answered, one more than Answered.
  EXPECT_EQ(run.CounterText(), "1/35");
}

TEST(TestRun, ThirtyFiveAnswersFinishTheRun) {
  TScriptedRandom random;
  TTestRun run(MakeBank({2, 3}), random);
  for (int i = 0; i < 35; ++i) {
    ASSERT_EQ(run.Finished, 0) << i;
    run.PlaceCorrectAnswer();
    run.ScoreAnswer(i % 2);
    run.AdvanceRun();
    // The 35th AdvanceRun finishes the run and leaves Answered at 34 while the scores reach 35, so
    // the sum holds only before that.
    if (run.Finished == 0) {
      EXPECT_EQ(run.Correct + run.Errors, run.Answered);
    }
  }
  EXPECT_EQ(run.Finished, 1);
  EXPECT_EQ(run.Answered, 34);
  EXPECT_EQ(run.Correct + run.Errors, 35);
  EXPECT_EQ(run.CounterText(), "35/35");
}

TEST(TestRun, LastAnswerDrawsNoNewQuestion) {
  TScriptedRandom random;
  TTestRun run(MakeBank({1, 1}), random);
  run.Answered = 34;
  // Counted after construction, which has already drawn the first question.
  const int drawsBefore = random.Draws;
  run.AdvanceRun();
  EXPECT_EQ(random.Draws, drawsBefore);
  EXPECT_EQ(run.Answered, 34);
}

TEST(TestRun, PlacementSwapsOnlyTheCorrectAnswerAndTheOneInItsSlot) {
  // Row is the correct slot, column the slot asked. In row 2 answer 0 sits in slot 2 and answer 2,
  // whose place it took, in slot 0.
  const int expected[4][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 0, 3}, {3, 1, 2, 0}};
  for (int correctSlot = 0; correctSlot < 4; ++correctSlot) {
    // The 0 picks the only question. Adding 4000 leaves the slot unchanged modulo 4: 4003 gives
    // slot 3.
    TScriptedRandom random({0, correctSlot + 4 * 1000});
    TTestRun run(MakeBank({4}), random);
    run.PlaceCorrectAnswer();
    ASSERT_EQ(run.CorrectSlot, correctSlot);
    for (int slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(run.AnswerInSlot(slot), expected[correctSlot][slot])
          << "correct slot " << correctSlot << ", slot " << slot;
    }
  }
}

TEST(TestRun, PercentCorrectTruncates) {
  // Shares are of the 35 questions, not of those answered: 17 * 100 / 35 is 48.57, cut to 48.
  const int table[][2] = {{0, 0}, {1, 2}, {17, 48}, {18, 51}, {34, 97}, {35, 100}};
  TScriptedRandom random;
  TTestRun run(MakeBank({1}), random);
  for (const auto& row : table) {
    run.Correct = row[0];
    EXPECT_EQ(run.PercentCorrect(), row[1]) << row[0] << " correct";
  }
}

TEST(TestRun, BarPartsTruncateEachOnTheirOwn) {
  TScriptedRandom random;
  TTestRun run(MakeBank({1}), random);
  // 17 * 260 / 35 is 126.28 and 18 * 260 / 35 is 133.71. Cut separately they add up to 259, so two
  // parts of a full run can fall one short of the whole bar.
  EXPECT_EQ(run.ScaledToRun(17, 260), 126);
  EXPECT_EQ(run.ScaledToRun(18, 260), 133);
  EXPECT_EQ(run.ScaledToRun(35, 260), 260);
}

TEST(TestRun, RestartFromEitherState) {
  TScriptedRandom random;
  TTestRun run(MakeBank({2, 2, 2}), random);
  for (const int finished : {0, 1}) {
    run.Finished = finished;
    run.Answered = finished ? 34 : 10;
    run.Correct = 20;
    run.Errors = finished ? 15 : 0;
    // Must come before StartRun, which draws the new question: 2 modulo 3 is question 2.
    random.Push(2);
    run.StartRun();
    EXPECT_EQ(run.Finished, 0) << finished;
    EXPECT_EQ(run.Answered, 0) << finished;
    EXPECT_EQ(run.Correct, 0) << finished;
    EXPECT_EQ(run.Errors, 0) << finished;
    EXPECT_EQ(run.RunLength, 35) << finished;
    EXPECT_EQ(run.Current, 2) << finished;
  }
}

TEST(TestRun, OneQuestionBankAlwaysShowsIt) {
  TScriptedRandom random({5, 9, 13, 21});
  TTestRun run(MakeBank({1}), random);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run.Current, 0);
    run.PlaceCorrectAnswer();
    EXPECT_EQ(run.CorrectSlot, 0);
    EXPECT_TRUE(run.ScoreAnswer(0));
    run.AdvanceRun();
  }
}

TEST(TestRun, ScoresAgainstTheLatestPlacement) {
  TScriptedRandom random({0, 1, 3});
  TTestRun run(MakeBank({4}), random);
  run.PlaceCorrectAnswer();  // slot 1
  run.PlaceCorrectAnswer();  // slot 3: a repaint dealt the answers anew
  // Slot 1 was right only under the first placement. Both calls count, as ScoreAnswer does not
  // wait for AdvanceRun.
  EXPECT_FALSE(run.ScoreAnswer(1));
  EXPECT_TRUE(run.ScoreAnswer(3));
  EXPECT_EQ(run.Correct, 1);
  EXPECT_EQ(run.Errors, 1);
}

TEST(TestRun, QuestionWithoutAnswersPlacesWithoutADraw) {
  TScriptedRandom random;
  TTestRun run(MakeBank({0}), random);
  // With no answers there is no slot to choose, and a remainder by zero would be undefined.
  const int draws = random.Draws;
  run.PlaceCorrectAnswer();
  EXPECT_EQ(random.Draws, draws);
  EXPECT_EQ(run.ShownSlots(), 0);
}

TEST(TestRun, MoreThanFourAnswersShowAndScoreOnFourSlots) {
  TScriptedRandom random({0, 7});
  TTestRun run(MakeBank({8}), random);
  EXPECT_EQ(run.ShownSlots(), 4);
  run.PlaceCorrectAnswer();
  // Taken modulo the 4 slots shown, 7 gives 3; modulo all 8 answers it would give a slot that is
  // not shown.
  EXPECT_EQ(run.CorrectSlot, 7 % 4);
}

// The seats of a class share one bank: each run's placement is its own, and the bank is
// the same object in every run, never copied.
TEST(TestRun, RunsSharingABankPlaceAndScoreEachOnTheirOwn) {
  const auto bank = std::make_shared<const TBank>(MakeBank({4}));
  // Both runs draw from this one script in call order: a question for each, then slot 1 for the
  // first and slot 3 for the second.
  TScriptedRandom random({0, 0, 1, 3});
  TTestRun first(bank, random);
  TTestRun second(bank, random);
  first.PlaceCorrectAnswer();   // slot 1
  second.PlaceCorrectAnswer();  // slot 3
  EXPECT_EQ(first.Bank.get(), bank.get());
  EXPECT_EQ(second.Bank.get(), bank.get());
  EXPECT_EQ(first.CorrectSlot, 1);
  EXPECT_EQ(second.CorrectSlot, 3);
  EXPECT_EQ(first.AnswerInSlot(1), 0);
  EXPECT_EQ(second.AnswerInSlot(1), 1);
  EXPECT_TRUE(first.ScoreAnswer(1));
  EXPECT_FALSE(second.ScoreAnswer(1));
  EXPECT_TRUE(second.ScoreAnswer(3));
}

TEST(TestRun, EmptyBankDrawsAndScoresNothing) {
  TScriptedRandom random;
  TTestRun run(TBank{}, random);
  run.PlaceCorrectAnswer();
  // No baseline is needed: with an empty bank even the constructor draws nothing.
  EXPECT_EQ(random.Draws, 0);
  EXPECT_EQ(run.CurrentQuestion(), nullptr);
  EXPECT_EQ(run.ShownSlots(), 0);
  EXPECT_FALSE(run.ScoreAnswer(0));
  // The false above means nothing was scored, not a wrong answer, so no error is added.
  EXPECT_EQ(run.Errors, 0);
}

}  // namespace
