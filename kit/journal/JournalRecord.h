// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/journal/RecordFormat.h"

// One answer of a run, with the texts as the pupil saw them (UTF-8).
struct TJournalAnswer {
  std::string Question;
  std::string CorrectAnswer;
  std::string Chosen;
  bool Right = false;
  double Seconds = 0;        // from the question being shown to the click
  int32_t AnswerCount = -1;  // the answers shown to choose from; -1 when not known
};

// One test run as the results journal keeps it; every text is UTF-8.
struct TJournalRecord {
  int Version = kRecordVersion;
  std::string Pupil;
  std::string Class;
  std::string Test;
  std::string User;
  std::string Host;
  std::string BankSha256;
  int64_t BankSize = 0;
  std::string Started;   // ISO 8601 with the UTC offset
  std::string Finished;  // the same
  std::string Status;    // one of the kStatus texts
  int32_t Answered = 0;
  int32_t Correct = 0;
  int32_t Errors = 0;
  int32_t Percent = 0;  // as the results screen shows it
  // The class server's question on screen and its correct answer's slot (the optional
  // keys of RecordFormat.h); -1 when none.
  int32_t ShownQuestion = -1;
  int32_t ShownSlot = -1;
  int32_t ShownOrder = -1;
  // 1 once the pupil was shown the run's mistakes; -1 when not.
  int32_t MistakesShown = -1;
  // The class server's lesson and the run's place in it; -1 when none.
  int32_t Lesson = -1;
  int32_t LessonRun = -1;
  std::vector<TJournalAnswer> Answers;
};

// The record as one UTF-8 JSON object (RecordFormat.h), keys in the order of the struct,
// ending with a line feed. Bytes of a text that are not UTF-8 become U+FFFD, so the file
// always parses.
std::string RecordJson(const TJournalRecord& record);

// The seconds as JSON: a whole number or one decimal ("12", "3.4"); never negative, and
// at most kMaxAnswerSeconds (no answer waits for years; a larger figure is no number).
constexpr double kMaxAnswerSeconds = 1e9;
std::string JsonSeconds(double seconds);
