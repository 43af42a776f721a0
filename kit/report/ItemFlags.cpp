// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/report/ItemFlags.h"

namespace {

// Turns a question's figures into short Russian remarks in a fixed order and joins them for
// display. A figure that is empty raises no flag.
constexpr char kFlagMostMiss[] = "большинство ошибается";
constexpr char kFlagNegative[] = "сильные ученики ошибаются чаще слабых: проверьте ключ";
constexpr char kFlagAllRight[] = "все отвечают верно";
constexpr char kFlagWrongBefore[] = "неверный ответ «";
constexpr char kFlagWrongAfter[] = "» выбирают чаще верного";
constexpr char kFlagSeparator[] = "; ";

}  // namespace

std::vector<std::string> QuestionFlags(const TQuestionFigures& question) {
  std::vector<std::string> flags;
  // Strictly below: a facility of exactly 50 is not flagged.
  if (question.Facility && *question.Facility < kMostMissFacility) flags.push_back(kFlagMostMiss);
  if (question.Discrimination && *question.Discrimination < 0) flags.push_back(kFlagNegative);
  if (question.Facility && *question.Facility == 100) flags.push_back(kFlagAllRight);
  // Chosen has the correct answer first and the wrong ones by falling count, so its first two
  // entries decide. Counts of 4 and 5 name the wrong answer; a tie of 5 and 5 does not.
  if (question.Chosen.size() > 1 && question.Chosen[1].second > question.Chosen[0].second) {
    flags.push_back(kFlagWrongBefore + question.Chosen[1].first + kFlagWrongAfter);
  }
  return flags;
}

std::string FlagsText(const TQuestionFigures& question) {
  std::string text;
  for (const std::string& flag : QuestionFlags(question)) {
    if (!text.empty()) text += kFlagSeparator;
    text += flag;
  }
  return text;
}
