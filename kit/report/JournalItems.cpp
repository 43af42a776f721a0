// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/report/JournalItems.h"

#include "kit/bank/TestRun.h"

// Groups finished journal records by title and bank SHA-256, gives each group its own TItemCounter
// and hands out the figures test by test. The answers go in as views into the record, which must
// outlive the AddRun call; the counter stores its own strings.
bool TJournalItemCounter::Add(const TJournalRecord& record) {
  if (record.Status != kStatusFinished || record.Answers.size() != kRunLength) return false;
  std::vector<TItemAnswer> answers;
  answers.reserve(record.Answers.size());
  for (const TJournalAnswer& answer : record.Answers) {
    answers.push_back({.Question = answer.Question,
                       .CorrectAnswer = answer.CorrectAnswer,
                       .Chosen = answer.Chosen,
                       .Right = answer.Right,
                       .AnswerCount = answer.AnswerCount});
  }
  // Builds a counter only for a new key. It comes after the size check, so a refused record leaves
  // no empty test behind.
  auto counter = tests_.try_emplace({record.Test, record.BankSha256}, kRunLength).first;
  return counter->second.AddRun(answers);
}

std::vector<TTestItems> TJournalItemCounter::Tests() const {
  std::vector<TTestItems> tests;
  for (const auto& [key, counter] : tests_) {
    tests.push_back({.Test = key.first,
                     .BankSha256 = key.second,
                     .Figures = counter.TestFigures(),
                     .Questions = counter.QuestionFigures()});
  }
  return tests;
}
