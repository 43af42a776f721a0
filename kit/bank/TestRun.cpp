// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/bank/TestRun.h"

#include <algorithm>

// Plays a test run as a small state machine: the caller places the correct answer, scores the
// chosen slot, then advances, which draws the next question or finishes the run. Drawing does not
// place the answer, so placing must follow each draw, or the previous question's slot still
// counts.
TTestRun::TTestRun(TBank bank, TRandomSource& random)
    : TTestRun(std::make_shared<const TBank>(std::move(bank)), random) {}

TTestRun::TTestRun(std::shared_ptr<const TBank> bank, TRandomSource& random)
    : Bank(std::move(bank)), random_(random) {
  StartRun();
}

void TTestRun::StartRun() {
  Answered = 0;
  Correct = 0;
  Errors = 0;
  Finished = 0;
  PickQuestion();
}

void TTestRun::PickQuestion() {
  const auto count = static_cast<int32_t>(Bank->size());
  // Draws are independent, so a question may come up again within a run.
  Current = count > 0 ? random_.Next() % count : 0;
}

void TTestRun::PlaceCorrectAnswer() {
  if (Bank->empty()) return;
  const int32_t shown = ShownSlots();
  // Only shown slots can take the correct answer: a question of more than four
  // answers would otherwise be unanswerable when it landed in a hidden slot.
  CorrectSlot = shown > 0 ? random_.Next() % shown : 0;
}

int32_t TTestRun::AnswerInSlot(int32_t slot) const {
  // Answer 0 is the correct one; it swaps places with the answer its slot would have held. With
  // CorrectSlot 2, slots 0 to 3 show answers 2, 1, 0, 3.
  if (slot == CorrectSlot) return 0;
  if (slot == 0) return CorrectSlot;
  return slot;
}

bool TTestRun::ScoreAnswer(int32_t slot) {
  if (Bank->empty()) return false;
  if (slot == CorrectSlot) {
    ++Correct;
    return true;
  }
  ++Errors;
  return false;
}

void TTestRun::AdvanceRun() {
  // Answered stops one short of RunLength, so the counter ends at 35/35, not 36/35.
  if (Answered + 1 == RunLength) {
    Finished = 1;
    return;
  }
  ++Answered;
  PickQuestion();
}

int32_t TTestRun::PercentCorrect() const { return ScaledToRun(Correct, 100); }

int32_t TTestRun::ScaledToRun(int32_t count, int32_t fullLength) const {
  return ScaledToLength(count, fullLength, RunLength);
}

int32_t ScaledToLength(int32_t count, int32_t fullLength, int32_t runLength) {
  // Dividing first would lose the fraction: 20 of 35 gives 2000 / 35 = 57, but 20 / 35 is 0.
  return count * fullLength / runLength;
}

const TQuestion* TTestRun::CurrentQuestion() const {
  return Bank->empty() ? nullptr : &(*Bank)[Current];
}

int32_t TTestRun::ShownSlots() const {
  const TQuestion* question = CurrentQuestion();
  return question ? std::min(question->AnswerCount(), kSlotCount) : 0;
}

std::string TTestRun::CounterText() const {
  return std::to_string(Answered + 1) + "/" + std::to_string(RunLength);
}
