// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/bank/Question.h"
#include "kit/bank/RandomSource.h"

// The answer slots on screen; a question with more answers shows only this many.
constexpr int32_t kSlotCount = 4;
// Questions in one test run, whatever the size of the bank.
constexpr int32_t kRunLength = 35;

// The state and rules of a test run: draws questions from its bank, places the
// correct answer, scores, finishes and restarts. Shares the bank, which it only reads,
// with every other run of the same test; where the correct answer is shown is the
// run's own. Knows nothing of windows; every random choice comes from the source it is
// given.
//
// The fields are open for reading (the screens show them) and for tests; the
// operations keep Correct + Errors = Answered while not Finished, and
// = RunLength with Answered = RunLength - 1 once Finished.
class TTestRun {
 public:
  // Takes the bank and starts the first run.
  TTestRun(TBank bank, TRandomSource& random);
  // Shares a bank (never null) and starts the first run.
  TTestRun(std::shared_ptr<const TBank> bank, TRandomSource& random);

  // Counters to 0 and a new current question; either state, RunLength unchanged.
  void StartRun();
  // Current = a random question of the bank, 0 without a draw when it is empty.
  void PickQuestion();
  // The current question's correct answer goes to a random shown slot (0 without a
  // draw when it has no answers). Nothing happens with an empty bank.
  void PlaceCorrectAnswer();
  // The index of the answer shown in a shown slot of the current question.
  int32_t AnswerInSlot(int32_t slot) const;
  // Scores an answer given in a slot: true and Correct + 1 when it is the correct
  // slot, false and Errors + 1 otherwise. Scores nothing with an empty bank.
  bool ScoreAnswer(int32_t slot);
  // Moves on after an answer: Finished after the last one, else the next question.
  void AdvanceRun();
  // Correct * 100 / RunLength, truncated.
  int32_t PercentCorrect() const;
  // count * fullLength / RunLength, product first, truncated: the bar's parts
  // (ScaledToLength).
  int32_t ScaledToRun(int32_t count, int32_t fullLength) const;

  // The current question, or null when the bank is empty.
  const TQuestion* CurrentQuestion() const;
  // The slots the current question shows: its answer count, at most kSlotCount.
  int32_t ShownSlots() const;
  // "Answered + 1/RunLength", as the counter shows it.
  std::string CounterText() const;

  int32_t Finished = 0;
  std::shared_ptr<const TBank> Bank;
  int32_t Answered = 0;
  int32_t RunLength = kRunLength;
  int32_t Current = 0;
  int32_t Correct = 0;
  int32_t Errors = 0;
  // The slot where the current question's correct answer is shown: set by
  // PlaceCorrectAnswer before it is ever read, meaningless until then.
  int32_t CorrectSlot = 0;

 private:
  TRandomSource& random_;
};

// count * fullLength / runLength, product first, truncated: the rule of ScaledToRun and
// PercentCorrect for a run known by its figures alone (a seat of the teacher's live view).
// runLength must be above 0.
int32_t ScaledToLength(int32_t count, int32_t fullLength, int32_t runLength);
