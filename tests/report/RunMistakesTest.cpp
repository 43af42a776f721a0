// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/report/RunMistakes.h"

namespace {

// Checks which answers of a run are listed as mistakes, using small records built by hand and a
// flat text of the result. A record here has a status and answers only, the rest staying at its
// defaults.
TJournalRecord Record(const char* status, std::vector<TJournalAnswer> answers) {
  TJournalRecord record;
  record.Status = status;
  record.Answers = std::move(answers);
  return record;
}

// Joins the list into one text, so order, count and fields are compared at once: 5 chosen where 6
// was right reads 3+3:5/6.
std::string Listed(const std::vector<TMistake>& mistakes) {
  std::string text;
  for (const TMistake& m : mistakes)
    text += m.Question + ":" + m.Chosen + "/" + m.CorrectAnswer + ";";
  return text;
}

TEST(RunMistakes, OnlyAFinishedRunsWrongAnswersOnceEach) {
  const std::vector<TJournalAnswer> answers = {
      {"2+2", "4", "4", true, 1},
      {"3+3", "6", "5", false, 1},
      {"Столица", "Москва", "Тула", false, 1},
      {"3+3", "6", "5", false, 1},  // drawn again, missed the same way
      {"3+3", "6", "9", false, 1},  // drawn again, missed another way
  };
  // A repeat is dropped only when the chosen answer is the same too, so 3+3 stays twice, with 5
  // and with 9, in the order first met.
  const struct {
    const char* Status;
    std::vector<TJournalAnswer> Answers;
    const char* Expected;
  } kRows[] = {
      {kStatusFinished, answers, "3+3:5/6;Столица:Тула/Москва;3+3:9/6;"},
      {kStatusFinished, {{"2+2", "4", "4", true, 1}}, ""},
      {kStatusFinished, {}, ""},
      {kStatusAnswering, answers, ""},
      {kStatusExited, answers, ""},
      {kStatusRestarted, answers, ""},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(Listed(RunMistakes(Record(row.Status, row.Answers))), row.Expected) << row.Status;
  }
}

}  // namespace
