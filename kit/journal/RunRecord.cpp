// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/RunRecord.h"

#include "kit/journal/JournalFile.h"

// Turns the state of a live run into journal data: one function copies the question on screen and
// the choice made in a slot into an answer, the other puts the end time, status and totals on a
// record. Both only read the run.
TJournalAnswer RunAnswer(const TTestRun& run, int32_t slot, TTextEncoding encoding, bool right,
                         double seconds) {
  const TQuestion& question = *run.CurrentQuestion();
  TJournalAnswer answer;
  answer.Question = DecodeText(question.Text(), encoding);
  // Answer 0 of a question is the correct one; AnswerInSlot maps the place on screen to such an
  // index.
  answer.CorrectAnswer = DecodeText(question.Answer(0), encoding);
  answer.Chosen = DecodeText(question.Answer(run.AnswerInSlot(slot)), encoding);
  answer.Right = right;
  answer.Seconds = seconds;
  answer.AnswerCount = run.ShownSlots();
  return answer;
}

void CloseRunRecord(const TTestRun& run, const char* status,
                    std::chrono::system_clock::time_point now, TJournalRecord* record) {
  record->Finished = IsoLocalTime(now);
  record->Status = status;
  record->Correct = run.Correct;
  record->Errors = run.Errors;
  // Derived from the two counters: 7 right and 3 wrong give 10.
  record->Answered = run.Correct + run.Errors;
  record->Percent = run.PercentCorrect();
}
