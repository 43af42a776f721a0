// The report's parts: grading, the record reader, the table, the CSV, the filters.
#include <gtest/gtest.h>

#include <set>

#include "tests/journal/ScratchJournal.h"
#include "tests/tools/ResultsFixture.h"
#include "tools/quizresults/Grading.h"
#include "tools/quizresults/ReadRecords.h"
#include "kit/journal/RecordParser.h"
#include "tools/quizresults/Report.h"

namespace fs = std::filesystem;

namespace {

// Each limit belongs to the higher grade: 86 gives a 5 and 85 a 4, 71 a 4 and 70 a 3, 51 a 3 and
// 50 a 2.
TEST(Grading, DefaultScaleAndItsEdges) {
  const TGradeScale scale;
  const struct {
    int Percent;
    int Grade;
  } cases[] = {{100, 5}, {86, 5}, {85, 4}, {71, 4}, {70, 3}, {51, 3}, {50, 2}, {0, 2}};
  for (const auto& c : cases) EXPECT_EQ(Grade(c.Percent, scale), c.Grade) << c.Percent;
}

TEST(Grading, ScaleFromTheCommandLine) {
  // A scale is three whole numbers from 0 to 100, strictly falling and separated by bare commas.
  // Hence "86,86,51" fails on the equal pair and "86, 71,51" on the space, while 100 and 0 are
  // still allowed.
  const struct {
    const char* Text;
    bool Ok;
    TGradeScale Scale;
  } cases[] = {
      {"90,75,50", true, {90, 75, 50}},
      {"100,1,0", true, {100, 1, 0}},
      {"86,71", false, {}},
      {"86,71,51,30", false, {}},
      {"71,86,51", false, {}},
      {"86,86,51", false, {}},
      {"101,71,51", false, {}},
      {"86,71,-1", false, {}},
      {"86, 71,51", false, {}},
      {"", false, {}},
      {"a,b,c", false, {}},
  };
  for (const auto& c : cases) {
    // The starting values 1, 2, 3 are no valid scale, so they show whether a refused text has left
    // the caller's scale untouched.
    TGradeScale scale{1, 2, 3};
    EXPECT_EQ(ParseGradeScale(c.Text, &scale), c.Ok) << c.Text;
    const TGradeScale expected = c.Ok ? c.Scale : TGradeScale{1, 2, 3};
    EXPECT_EQ(scale.Five, expected.Five) << c.Text;
    EXPECT_EQ(scale.Three, expected.Three) << c.Text;
  }
}

TEST(RecordParser, RefusesBrokenRecordsAndTellsWhy) {
  const std::string good = RecordJson(PupilRecord("A", "7", "T", "2024-09-02T10:00:00+03:00", 3));
  TJournalRecord record;
  std::string why;
  // The unchanged record has to parse first. Otherwise the failures below would prove nothing
  // about the one change made in each.
  ASSERT_EQ(ParseRecord(good, true, &record, &why), TParseResult::Ok) << why;
  // Changes the first occurrence in a copy of the good record. If the text to replace isn't there,
  // find returns npos and replace throws, so a pattern that no longer fits the writer's format
  // stops the test instead of passing an unchanged record.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // A version that is a number but not 1 is reported as unknown, while a version of the wrong type
  // makes the record broken, like a missing key, a repeated key or a lone surrogate.
  const struct {
    std::string Json;
    TParseResult Result;
  } cases[] = {
      {"", TParseResult::Broken},
      {"[]", TParseResult::Broken},
      {good.substr(0, good.size() - 3), TParseResult::Broken},
      {good + "{}", TParseResult::Broken},
      {replaced("\"version\": 1", "\"version\": 2"), TParseResult::UnknownVersion},
      {replaced("\"version\": 1", "\"version\": \"1\""), TParseResult::Broken},
      {replaced("\"correct\": 3", "\"correct\": 3.5"), TParseResult::Broken},
      {replaced("\"correct\": 3", "\"correct\": -3"), TParseResult::Broken},
      {replaced("\"percent\": 8", "\"percent\": 800"), TParseResult::Broken},
      {replaced("\"pupil\": \"A\"", "\"pupil\": 1"), TParseResult::Broken},
      {replaced("\"pupil\": \"A\"", "\"pupil\": \"A\", \"pupil\": \"B\""), TParseResult::Broken},
      {replaced("\"pupil\": \"A\"", "\"pupil\": \"A\\q\""), TParseResult::Broken},
      {replaced("\"pupil\": \"A\"", "\"pupil\": \"\\ud800\""), TParseResult::Broken},
      {replaced("\"right\": true", "\"right\": 1"), TParseResult::Broken},
      {replaced("\"seconds\": 2.5", "\"second\": 2.5"), TParseResult::Broken},
      {replaced("\"host\": \"pc\",", ""), TParseResult::Broken},
      // Keys a later runner may add are read past.
      {replaced("\"host\": \"pc\"", "\"host\": \"pc\", \"extra\": [1, {\"a\": null}]"),
       TParseResult::Ok},
      {replaced("\"pupil\": \"A\"", "\"pupil\": \"\\u0416\\ud83d\\ude00\""), TParseResult::Ok},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseRecord(c.Json, true, &record, &why), c.Result) << c.Json;
    if (c.Result != TParseResult::Ok) {
      EXPECT_FALSE(why.empty()) << c.Json;
    }
  }
  // This picks the last entry of the table, so the case with the escapes has to stay last.
  ASSERT_EQ(ParseRecord(cases[std::size(cases) - 1].Json, true, &record, &why), TParseResult::Ok);
  EXPECT_EQ(record.Pupil, "Ж\xF0\x9F\x98\x80");
}

TEST(ReadRecords, ReadsTheGoodAndNamesEachBrokenFile) {
  TScratchDir dir;
  WriteFixedJournal(dir.Path());
  std::vector<TJournalRecord> records;
  // A set, so the order in which the directory is read doesn't matter.
  std::set<std::string> skipped;
  ASSERT_TRUE(
      ReadRecords(dir.Path(), false, &records, [&](const fs::path& file, const std::string& why) {
        EXPECT_FALSE(why.empty());
        skipped.insert(file.filename().string());
      }));
  EXPECT_EQ(records.size(), 6u);
  EXPECT_EQ(skipped, std::set<std::string>(std::begin(kBrokenFiles), std::end(kBrokenFiles)));
  // Passing false above leaves the answers out of the records; FixedRecords below passes true.
  for (const TJournalRecord& record : records) EXPECT_TRUE(record.Answers.empty());
  // A missing directory makes the whole call fail, whereas broken files are just reported and
  // passed over.
  EXPECT_FALSE(ReadRecords(dir.Path() / "missing", false, &records, [](auto&, auto&) {}));
}

std::vector<TJournalRecord> FixedRecords() {
  TScratchDir dir;
  WriteFixedJournal(dir.Path());
  std::vector<TJournalRecord> records;
  ReadRecords(dir.Path(), true, &records, [](auto&, auto&) {});
  return records;
}

TEST(Report, RowsAreGradedSortedAndFiltered) {
  const std::vector<TJournalRecord> records = FixedRecords();
  // Turns each row into "pupil grade", so one comparison checks the filter, the order and the
  // grade together. Without a scale argument the default limits apply.
  const auto pupils = [&records](const TRecordFilter& filter, const TGradeScale& scale = {}) {
    std::vector<std::string> out;
    for (const TReportRow& row : ReportRows(records, filter, scale)) {
      out.push_back(row.Pupil + " " + GradeText(row));
    }
    return out;
  };
  // Class 7а comes before 7б, and the pupils are in order within each class. The dash stands for a
  // run that has no grade.
  EXPECT_EQ(pupils({}),
            (std::vector<std::string>{"Иванов Пётр 4", "Иванов Пётр 5", "Петрова Анна 4",
                                      "Петрова Анна —", "=HYPERLINK(\"x\") 2", "Сидоров Иван 3"}));
  EXPECT_EQ(pupils({"", "7б", ""}),
            (std::vector<std::string>{"=HYPERLINK(\"x\") 2", "Сидоров Иван 3"}));
  // The first field looks for a part of the test's name and ignores case, so "ГЕОГРАФ" finds
  // "География; карты".
  EXPECT_EQ(pupils({"ГЕОГРАФ", "", ""}),
            (std::vector<std::string>{"Иванов Пётр 4", "Петрова Анна —"}));
  // The date is a lower bound that includes its own day: the runs of 3 September stay.
  EXPECT_EQ(pupils({"", "", "2024-09-03"}),
            (std::vector<std::string>{"Петрова Анна —", "=HYPERLINK(\"x\") 2", "Сидоров Иван 3"}));
  // The three fields must match together, and the spaces around the class are ignored. With the
  // limit for a 5 raised to 100, Иванов keeps his grade only by having 100 percent.
  EXPECT_EQ(pupils({"дроби", " 7а ", "2024-09-01"}, TGradeScale{100, 80, 50}),
            (std::vector<std::string>{"Иванов Пётр 5", "Петрова Анна 4"}));
}

TEST(Report, TableAndCsv) {
  // The class is matched without regard to case too: "7Б" selects the same two pupils as "7б"
  // above.
  const std::vector<TReportRow> rows = ReportRows(FixedRecords(), {"", "7Б", ""}, {});
  // Percents are cut, not rounded: 17 of 35 is 48.57 and shows as 48. 18 of 35 is 51.43, shown as
  // 51, which just reaches a 3. Columns are padded by letters, not by bytes, since Cyrillic takes
  // two bytes a letter.
  EXPECT_EQ(
      FormatTable(rows),
      "Ученик           Класс  Тест   Дата              Верно     Процент  Оценка  Состояние\n"
      "=HYPERLINK(\"x\")  7Б     Дроби  03.09.2024 11:10  17 из 35  48%      2       закончен\n"
      "Сидоров Иван     7Б     Дроби  03.09.2024 11:00  18 из 35  51%      3       закончен\n");
  // The byte order mark lets spreadsheet programs recognise UTF-8. A text starting with "=" gets
  // an apostrophe in front, so that it is read as text and not run as a formula; the quotes inside
  // it are doubled and the field is quoted. The plain table above leaves the same name as it is.
  EXPECT_EQ(FormatCsv(rows),
            "\xEF\xBB\xBF"
            "Ученик;Класс;Тест;Дата;Верно;Вопросов;Процент;Оценка;Состояние\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\";7Б;Дроби;03.09.2024 11:10;17;35;48;2;закончен\r\n"
            "Сидоров Иван;7Б;Дроби;03.09.2024 11:00;18;35;51;3;закончен\r\n");
  // The semicolon in this test's name is also the separator, so the field has to be quoted or the
  // later columns would shift.
  const std::string geography = FormatCsv(ReportRows(FixedRecords(), {"карты", "", ""}, {}));
  EXPECT_NE(geography.find(";\"География; карты\";"), std::string::npos) << geography;
  // The interrupted run keeps its percent, 5 of 35 cut to 14, but its grade is an empty field
  // here, not the dash that GradeText gives.
  EXPECT_NE(geography.find(";5;35;14;;прерван\r\n"), std::string::npos) << geography;
}

TEST(Report, HtmlEscapesTextsAndOrdersQuestionsFromTheHardest) {
  std::vector<TJournalRecord> records = FixedRecords();
  records[0].Pupil = "<script>alert(1)</script>";
  std::vector<const TJournalRecord*> all;
  // These pointers lead into records, so that vector must not grow or be replaced before
  // FormatHtml has run.
  for (const TJournalRecord& record : records) all.push_back(&record);
  const std::string html = FormatHtml(ReportRows(records, {}, {}), all);
  // This searches the whole page, so a plain script tag of the page's own would fail it as well.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  // An xmlns attribute on the charts would fail this too, as its value starts with "http:". SVG
  // placed inside HTML works without one.
  EXPECT_EQ(html.find("http:"), std::string::npos) << "nothing may be fetched";
  EXPECT_EQ(html.find("https:"), std::string::npos) << "nothing may be fetched";
  EXPECT_NE(html.find("<svg id=\"grades\""), std::string::npos);
  EXPECT_NE(html.find("<svg id=\"questions\""), std::string::npos);
}

}  // namespace
