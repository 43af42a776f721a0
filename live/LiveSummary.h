// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/grading/Grading.h"
#include "kit/journal/JournalRecord.h"
#include "kit/report/JournalItems.h"

// A question of the session that pupils got wrong.
struct THardQuestion {
  std::string Test;
  std::string Question;
  int Asked = 0;
  int Right = 0;
};

// A finished run's grade.
struct TPupilGrade {
  std::string Pupil;
  std::string Class;
  std::string Test;
  int Percent = 0;
  int Grade = 0;
};

// The class's figures so far. Made from the records of the session's runs, the same
// records the journal keeps, by quizresults' own grading and question statistics, so the
// figures agree with its report of that journal.
struct TLiveSummary {
  int Started = 0;     // runs with at least one record, whatever became of them
  int Finished = 0;    // runs that reached their last question
  int Average = 0;     // the mean percent of the finished runs, truncated; 0 with none
  int Grades[4] = {};  // finished runs graded 5, 4, 3 and 2
  std::vector<THardQuestion> Hardest;  // the hardest first; only questions missed at least once
  std::vector<TTestItems> Items;       // the item statistics of the finished runs
  std::vector<TPupilGrade> Pupils;     // each finished run's grade, in the runs' order
};

// The figures of these runs (the latest record of each), with at most hardestCount
// questions.
TLiveSummary SummarizeRuns(const std::vector<const TJournalRecord*>& runs, const TGradeScale& scale,
                           size_t hardestCount);

// The figures as one JSON object: {"started":..,"finished":..,"average":..,
// "grades":[n5,n4,n3,n2],"hardest":[{"test":..,"question":..,"asked":..,"right":..}],
// "items":[{"test":..,"runs":..,"questions":[{"question":..,"answer":..,"shown":..,
// "facility":..,"sd":..,"guess":..,"discrimination":..,"efficiency":..,"wrong":..,
// "wrongCount":..,"flags":..}]}],"pupils":[{"pupil":..,"class":..,"test":..,
// "percent":..,"grade":..}]}. The figures of "items" are texts with the Russian decimal
// comma, "" when undefined; "wrong" is the most chosen wrong answer ("" when none was
// chosen); every text from a record is shown as ShownText shows it.
std::string SummaryJson(const TLiveSummary& summary);
