// SPDX-License-Identifier: GPL-3.0-or-later
// The class's figures on the live page, from the session's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "kit/report/JournalItems.h"
#include "kit/report/Report.h"
#include "live/LiveSummary.h"

namespace {

// A run of test with these answers ("q1+" right, "q2-" wrong), in this state.
TJournalRecord RunOf(const std::string& test, const std::vector<std::string>& answers,
                     const char* status, int percent) {
  // The percent is taken as given and not worked out from the answers, so a test may set one
  // without the other.
  TJournalRecord record;
  record.Pupil = "П";
  record.Test = test;
  record.Status = status;
  record.Percent = percent;
  for (const std::string& answer : answers) {
    TJournalAnswer a;
    // The last character is the mark and the rest is the question: "q2-" becomes question "q2",
    // answered wrong. An answer must not be an empty string, as there would be no mark to cut off.
    a.Question = answer.substr(0, answer.size() - 1);
    a.Right = answer.back() == '+';
    a.Chosen = a.Right ? "верно" : "мимо";
    record.Answers.push_back(a);
  }
  return record;
}

// The pointers lead into the caller's vector, so it must outlive them and must not grow while they
// are in use.
std::vector<const TJournalRecord*> Pointers(const std::vector<TJournalRecord>& records) {
  std::vector<const TJournalRecord*> out;
  // The loop variable has to stay a reference; a copy's address would be dead after each turn.
  for (const TJournalRecord& record : records) out.push_back(&record);
  return out;
}

// At the scale's edges 86 earns a 5, 85 and 71 a 4, 51 a 3 and 50 a 2, and the average is 343 / 5
// = 68.6, cut to 68. Runs that were left or restarted count as started, but not in the average:
// (100 + 51) / 2 = 75.5 gives 75.
TEST(SummarizeRuns, CountsAveragesAndGradesOnTheReportsScale) {
  const struct {
    const char* Name;
    std::vector<std::pair<const char*, int>> Runs;  // status, percent
    int Started, Finished, Average;
    // Counts from the best grade down: the first is the number of 5s, the last the number of 2s.
    std::array<int, 4> Grades;
  } cases[] = {
      {"nothing yet", {}, 0, 0, 0, {0, 0, 0, 0}},
      {"one answering", {{"answering", 20}}, 1, 0, 0, {0, 0, 0, 0}},
      {"the scale's edges",
       {{"finished", 86}, {"finished", 85}, {"finished", 71}, {"finished", 51}, {"finished", 50}},
       5,
       5,
       68,
       {1, 2, 1, 1}},
      {"only finished runs are graded and averaged",
       {{"finished", 100}, {"exited", 0}, {"restarted", 3}, {"finished", 51}},
       4,
       2,
       75,
       {1, 0, 1, 0}},
      {"the mean is truncated", {{"finished", 100}, {"finished", 99}}, 2, 2, 99, {2, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<TJournalRecord> records;
    for (const auto& [status, percent] : c.Runs) records.push_back(RunOf("Т", {}, status, percent));
    const TLiveSummary summary = SummarizeRuns(Pointers(records), TGradeScale{}, 5);
    EXPECT_EQ(summary.Started, c.Started) << c.Name;
    EXPECT_EQ(summary.Finished, c.Finished) << c.Name;
    EXPECT_EQ(summary.Average, c.Average) << c.Name;
    // The summary keeps a plain array, which would not compare by content; to_array makes a
    // std::array of it.
    EXPECT_EQ(std::to_array(summary.Grades), c.Grades) << c.Name;

    // The same grades as the report gives the same records.
    std::array<int, 4> reported{};
    for (const TReportRow& row : ReportRows(records, {}, TGradeScale{})) {
      // Grade 0 marks a run that was not graded. It has to be skipped, since its index would be 5
      // in an array of four; a grade of 5 goes to index 0 and a grade of 2 to index 3.
      if (row.Grade != 0) ++reported[5 - row.Grade];
    }
    EXPECT_EQ(std::to_array(summary.Grades), reported) << c.Name;
  }
}

TEST(SummarizeRuns, TakesTheTeachersScale) {
  std::vector<TJournalRecord> records = {RunOf("Т", {}, "finished", 80)};
  TGradeScale strict;
  // The three numbers are the lowest percents for a 5, a 4 and a 3. A run of exactly 80 gets the
  // 4, so each bound belongs to the higher grade.
  ASSERT_TRUE(ParseGradeScale("95,80,60", &strict));
  EXPECT_EQ(std::to_array(SummarizeRuns(Pointers(records), strict, 5).Grades),
            (std::array<int, 4>{0, 1, 0, 0}));
}

// The order follows the share of wrong answers and not their number: q5, missed by the one pupil
// who was asked, stands before q3, missed by one of two. q4 was missed as often as q3 but falls
// outside the limit of three. Unfinished runs count here, unlike in the grades.
TEST(SummarizeRuns, ListsTheQuestionsMissedMostFirstAndNeverOnesNeverMissed) {
  const std::vector<TJournalRecord> records = {
      RunOf("Физика", {"q1+", "q2-", "q3+", "q4-"}, "answering", 0),
      RunOf("Физика", {"q1+", "q2-", "q3-", "q4+"}, "exited", 0),
      // The same question text in another test is another question.
      RunOf("Химия", {"q2+", "q5-"}, "answering", 0),
  };
  const TLiveSummary summary = SummarizeRuns(Pointers(records), TGradeScale{}, 3);
  std::vector<std::string> listed;
  for (const THardQuestion& q : summary.Hardest) {
    // Written as right/asked, so "0/2" means that both pupils asked were wrong.
    listed.push_back(q.Test + "/" + q.Question + " " + std::to_string(q.Right) + "/" +
                     std::to_string(q.Asked));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Физика/q2 0/2", "Химия/q5 0/1", "Физика/q3 1/2"}));

  // Questions nobody missed are not hard, however many are asked.
  const std::vector<TJournalRecord> allRight = {RunOf("Т", {"a+", "b+"}, "answering", 0)};
  EXPECT_TRUE(SummarizeRuns(Pointers(allRight), TGradeScale{}, 5).Hardest.empty());
}

TEST(SummaryJson, WritesEveryFigureAndEscapesTexts) {
  TLiveSummary summary;
  summary.Started = 3;
  summary.Finished = 2;
  summary.Average = 71;
  summary.Grades[0] = 1;
  summary.Grades[3] = 1;
  // The numbers are asked and then right, 4 and 1. The quotes and the line break must come out
  // escaped, while the tag stays as it is, being plain text in JSON.
  summary.Hardest.push_back({"Т<b>", "Что \"это\"?\n", 4, 1});
  EXPECT_EQ(SummaryJson(summary),
            "{\"started\":3,\"finished\":2,\"average\":71,\"grades\":[1,0,0,1],\"hardest\":["
            "{\"test\":\"Т<b>\",\"question\":\"Что \\\"это\\\"?\\n\",\"asked\":4,\"right\":1}],"
            "\"items\":[],\"pupils\":[]}");
}

// A whole run of 35 answers: "Ключ" answered with key, the rest right as often as told.
TJournalRecord WholeRun(const std::string& pupil, int right, const std::string& key,
                        const char* status = kStatusFinished) {
  TJournalRecord record;
  record.Pupil = pupil;
  record.Class = "7А";
  record.Test = "Дроби";
  record.Status = status;
  // The last two numbers show up in the guess figure below: 1 of 4 gives 25,00 here, and 1 of 2
  // gives 50,00 for the other questions.
  record.Answers.push_back({"Ключ", "1/2", key, key == "1/2", 1, 4});
  // The first questions are the right ones, so whatever a weaker pupil knows here a stronger one
  // knows too. Only "Ключ" goes against that order.
  for (int i = 1; i < 35; ++i) {
    record.Answers.push_back(
        {"Вопрос " + std::to_string(i), "да", i <= right ? "да" : "нет", i <= right, 1, 2});
  }
  record.Correct =
      static_cast<int32_t>(std::count_if(record.Answers.begin(), record.Answers.end(),
                                         [](const TJournalAnswer& a) { return a.Right; }));
  // Cut, not rounded. The strong pupil misses only "Ключ", so 34 * 100 / 35 gives 97; the weak one
  // has 5 + 1 right, and 600 / 35 gives 17.
  record.Percent = record.Correct * 100 / 35;
  return record;
}

// The two better pupils miss "Ключ" and the weakest gets it right. This is the pattern that makes
// its discrimination negative and raises the flag about checking the key.
TEST(SummarizeRuns, GivesTheItemStatisticsAndEachGradeOfTheFinishedRuns) {
  const std::vector<TJournalRecord> records = {
      WholeRun("Сильный", 34, "2/4"), WholeRun("Средний", 20, "2/4"), WholeRun("Слабый", 5, "1/2"),
      // Not finished: neither graded nor counted.
      WholeRun("Ушедший", 0, "3/4", kStatusExited)};
  const TLiveSummary summary = SummarizeRuns(Pointers(records), TGradeScale{}, 5);
  ASSERT_EQ(summary.Pupils.size(), 3u);
  EXPECT_EQ(summary.Pupils[0].Pupil, "Сильный");
  EXPECT_EQ(summary.Pupils[0].Percent, 97);
  EXPECT_EQ(summary.Pupils[0].Grade, 5);
  EXPECT_EQ(summary.Pupils[2].Grade, 2);

  // The same figures as the report's item statistics of the finished runs.
  TJournalItemCounter finished;
  // Takes the first three records only; the fourth run was left and must not enter the expected
  // figures.
  for (size_t i = 0; i < 3; ++i) finished.Add(records[i]);
  const std::vector<TTestItems> expected = finished.Tests();
  ASSERT_EQ(summary.Items.size(), 1u);
  EXPECT_EQ(summary.Items[0].Figures.Runs, 3);
  // The sizes must agree before the loop below indexes both lists by the same number.
  ASSERT_EQ(summary.Items[0].Questions.size(), expected[0].Questions.size());
  for (size_t i = 0; i < expected[0].Questions.size(); ++i) {
    const TQuestionFigures& q = summary.Items[0].Questions[i];
    EXPECT_EQ(q.Question, expected[0].Questions[i].Question) << i;
    EXPECT_EQ(q.Discrimination, expected[0].Questions[i].Discrimination) << q.Question;
  }
  const std::string json = SummaryJson(summary);
  // The most chosen wrong answer, the flags, and the figures with the decimal comma.
  EXPECT_NE(json.find("\"items\":[{\"test\":\"Дроби\",\"runs\":3,\"questions\":[{"),
            std::string::npos)
      << json;
  // One right answer of three is 33,33. The spread of 0, 0 and 1 divided by n - 1 is the root of
  // 1/3, which is 57,74. The match stops after the minus sign, so only the sign of the
  // discrimination is fixed here.
  EXPECT_NE(json.find("{\"question\":"
                      "\"Ключ\",\"answer\":\"1/2\",\"shown\":3,\"facility\":\"33,33\",\"sd\":"
                      "\"57,74\",\"guess\":\"25,00\",\"discrimination\":\"-"),
            std::string::npos)
      << json;
  // "2/4" was chosen twice and the right answer once, which is why the third flag names it.
  EXPECT_NE(json.find("\"wrong\":\"2/4\",\"wrongCount\":2,\"flags\":\"большинство ошибается; "
                      "сильные ученики ошибаются чаще слабых: проверьте ключ; неверный ответ "
                      "«2/4» выбирают чаще верного\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"pupils\":[{\"pupil\":\"Сильный\",\"class\":\"7А\",\"test\":\"Дроби\","
                      "\"percent\":97,\"grade\":5},"),
            std::string::npos)
      << json;
  // A question everyone got right has no wrong answer to name.
  EXPECT_NE(json.find("\"question\":\"Вопрос 1\",\"answer\":\"да\",\"shown\":3,\"facility\":"
                      "\"100,00\",\"sd\":\"0,00\",\"guess\":\"50,00\",\"discrimination\":\"\","
                      "\"efficiency\":\"\",\"wrong\":\"\",\"wrongCount\":0,"),
            std::string::npos)
      << json;
}

}  // namespace
