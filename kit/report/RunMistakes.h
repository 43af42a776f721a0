// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "kit/journal/JournalRecord.h"

// One question a pupil got wrong, with the texts as the pupil saw them (UTF-8).
struct TMistake {
  std::string Question;
  std::string Chosen;
  std::string CorrectAnswer;
};

// The questions a finished run got wrong, in the order they were shown, each wrong
// answer once (a question drawn again and missed the same way is listed once). None
// for a run that was not finished: its mistakes are never shown.
std::vector<TMistake> RunMistakes(const TJournalRecord& record);
