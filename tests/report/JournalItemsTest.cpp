// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "kit/bank/TestRun.h"
#include "kit/report/JournalItems.h"

namespace {

// A run of the test with this many right answers, the rest wrong.
TJournalRecord RunRecord(const std::string& test, const std::string& sha, const std::string& status,
                         int right, size_t answers = kRunLength) {
  TJournalRecord record;
  record.Test = test;
  record.BankSha256 = sha;
  record.Status = status;
  for (size_t i = 0; i < answers; ++i) {
    // The right answers come first: with 30 right, questions 0 to 29 are answered "да" and the
    // others "нет".
    const bool isRight = static_cast<int>(i) < right;
    // Even questions carry an answer count of 2 and odd ones -1, which stands for an unknown
    // count; TestIsItsBankWithItsTitle relies on this split.
    record.Answers.push_back({.Question = "Вопрос " + std::to_string(i),
                              .CorrectAnswer = "да",
                              .Chosen = isRight ? "да" : "нет",
                              .Right = isRight,
                              .AnswerCount = static_cast<int32_t>(i % 2 == 0 ? 2 : -1)});
  }
  return record;
}

// A record counts only when its status is finished and it holds exactly kRunLength answers; one
// answer fewer or more is refused, and a refused record adds no test to the list.
TEST(JournalItems, OnlyWholeFinishedRunsCount) {
  const struct {
    const char* Name;
    TJournalRecord Record;
    bool Taken;
  } kRows[] = {
      {"finished", RunRecord("Тест", "aa", kStatusFinished, 30), true},
      {"exited", RunRecord("Тест", "aa", kStatusExited, 10, 20), false},
      {"restarted", RunRecord("Тест", "aa", kStatusRestarted, 3, 5), false},
      {"answering", RunRecord("Тест", "aa", kStatusAnswering, 34, 34), false},
      {"finished with answers missing", RunRecord("Тест", "aa", kStatusFinished, 30, 34), false},
      {"finished with answers too many", RunRecord("Тест", "aa", kStatusFinished, 30, 36), false},
      {"finished without answers", RunRecord("Тест", "aa", kStatusFinished, 0, 0), false},
  };
  for (const auto& row : kRows) {
    TJournalItemCounter counter;
    EXPECT_EQ(counter.Add(row.Record), row.Taken) << row.Name;
    EXPECT_EQ(counter.Tests().size(), row.Taken ? 1u : 0u) << row.Name;
  }
}

// Title and bank hash together make a test: four records give three tests, since "Алгебра" shares
// the hash "aa" with "Тест" but stays apart. They come sorted by title, then by hash, although
// "bb" was added first.
TEST(JournalItems, TestIsItsBankWithItsTitle) {
  TJournalItemCounter counter;
  ASSERT_TRUE(counter.Add(RunRecord("Тест", "bb", kStatusFinished, 10)));
  ASSERT_TRUE(counter.Add(RunRecord("Тест", "aa", kStatusFinished, 20)));
  ASSERT_TRUE(counter.Add(RunRecord("Тест", "aa", kStatusFinished, 30)));
  ASSERT_TRUE(counter.Add(RunRecord("Алгебра", "aa", kStatusFinished, 35)));
  const std::vector<TTestItems> tests = counter.Tests();
  ASSERT_EQ(tests.size(), 3u);
  EXPECT_EQ(tests[0].Test, "Алгебра");
  EXPECT_EQ(tests[1].Test, "Тест");
  EXPECT_EQ(tests[1].BankSha256, "aa");
  EXPECT_EQ(tests[1].Figures.Runs, 2);
  // The two runs have 20 and 30 right answers, 25 on average out of 35.
  EXPECT_DOUBLE_EQ(*tests[1].Figures.Mean, 100.0 * 25 / 35);
  EXPECT_EQ(tests[2].BankSha256, "bb");
  EXPECT_EQ(tests[2].Figures.Runs, 1);
  // The records' answer counts reach the figures; a question without one has no guess.
  for (const TQuestionFigures& question : tests[1].Questions) {
    // Takes the number after the space, 12 from "Вопрос 12", because the figures need not keep the
    // order in which the questions were asked.
    const int number = std::stoi(question.Question.substr(question.Question.find(' ') + 1));
    EXPECT_EQ(question.RandomGuess.has_value(), number % 2 == 0) << question.Question;
  }
}

}  // namespace
