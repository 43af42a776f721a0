// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/journal/JournalRecord.h"
#include "kit/report/ItemStatistics.h"

// The item statistics of one test: the test is its bank (SHA-256) with its title, so
// that a bank changed under the same title counts apart.
struct TTestItems {
  std::string Test;
  std::string BankSha256;
  TTestFigures Figures;
  std::vector<TQuestionFigures> Questions;
};

// Counts the finished runs of a journal's records per test, as the records are read.
class TJournalItemCounter {
 public:
  // Takes a record whose run was finished with all its answers; false for any other
  // (an unfinished run, or a finished one whose answers are missing or too many).
  bool Add(const TJournalRecord& record);
  // Every test with a finished run, by title, then SHA-256.
  std::vector<TTestItems> Tests() const;

 private:
  std::map<std::pair<std::string, std::string>, TItemCounter> tests_;
};
