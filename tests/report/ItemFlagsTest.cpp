// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/report/ItemFlags.h"

namespace {

// Checks the remarks a teacher gets about a question, from figures filled in by hand rather than
// counted from runs. Figures takes the first chosen pair as the right answer, so each row must
// list that one first, even with a count of 0. It copies that answer's text before it moves the
// list away. The table then compares the whole remark text.
TQuestionFigures Figures(std::optional<double> facility, std::optional<double> discrimination,
                         std::vector<std::pair<std::string, int64_t>> chosen) {
  TQuestionFigures figures;
  figures.Question = "Сколько будет 2 + 2?";
  figures.CorrectAnswer = chosen.empty() ? "" : chosen.front().first;
  figures.Facility = facility;
  figures.Discrimination = discrimination;
  figures.Chosen = std::move(chosen);
  return figures;
}

// The limits are strict: a facility of 50, a discrimination of 0 and a wrong answer level with the
// right one raise nothing. Remarks keep one order and are joined by "; ". Of several wrong answers
// ahead of the right one only the most chosen is named: with counts 0, 2 and 1 it is «5».
TEST(ItemFlags, WhatATeacherShouldLookAt) {
  const struct {
    const char* Name;
    TQuestionFigures Question;
    const char* Expected;
  } kRows[] = {
      {"nothing stands out", Figures(70, 40, {{"4", 7}, {"5", 3}}), ""},
      {"most miss", Figures(40, 20, {{"4", 4}, {"5", 3}, {"3", 3}}), "большинство ошибается"},
      {"exactly half is not most", Figures(50, 20, {{"4", 5}, {"5", 5}}), ""},
      {"negative discrimination", Figures(60, -12.5, {{"4", 6}, {"5", 4}}),
       "сильные ученики ошибаются чаще слабых: проверьте ключ"},
      {"zero discrimination is not negative", Figures(60, 0, {{"4", 6}, {"5", 4}}), ""},
      {"everyone right", Figures(100, std::nullopt, {{"4", 9}}), "все отвечают верно"},
      {"a wrong answer before the right one", Figures(30, std::nullopt, {{"4", 3}, {"5", 7}}),
       "большинство ошибается; неверный ответ «5» выбирают чаще верного"},
      {"a tie is not more often", Figures(50, std::nullopt, {{"4", 5}, {"5", 5}}), ""},
      {"never chosen right answer", Figures(0, std::nullopt, {{"4", 0}, {"5", 2}, {"6", 1}}),
       "большинство ошибается; неверный ответ «5» выбирают чаще верного"},
      {"all at once", Figures(20, -30, {{"4", 2}, {"5", 8}}),
       "большинство ошибается; сильные ученики ошибаются чаще слабых: проверьте ключ; "
       "неверный ответ «5» выбирают чаще верного"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(FlagsText(row.Question), row.Expected) << row.Name;
  }
}

}  // namespace
