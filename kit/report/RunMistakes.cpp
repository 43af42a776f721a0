// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/report/RunMistakes.h"

#include <algorithm>

// Collects a finished run's wrong answers in recorded order, checking each against those already
// listed; the same question missed with a different choice differs in its chosen text and so gets
// an entry of its own.
std::vector<TMistake> RunMistakes(const TJournalRecord& record) {
  std::vector<TMistake> mistakes;
  if (record.Status != kStatusFinished) return mistakes;
  for (const TJournalAnswer& answer : record.Answers) {
    if (answer.Right) continue;
    const bool listed = std::any_of(mistakes.begin(), mistakes.end(), [&](const TMistake& m) {
      return m.Question == answer.Question && m.Chosen == answer.Chosen &&
             m.CorrectAnswer == answer.CorrectAnswer;
    });
    if (!listed) mistakes.push_back({answer.Question, answer.Chosen, answer.CorrectAnswer});
  }
  return mistakes;
}
