// SPDX-License-Identifier: GPL-3.0-or-later
// The report's parts: grading, the record reader, the table, the CSV, the filters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <set>

#include "kit/grading/Grading.h"
#include "kit/journal/JournalFile.h"
#include "kit/journal/ReadRecords.h"
#include "kit/journal/RecordParser.h"
#include "kit/report/RecordWarning.h"
#include "kit/report/Report.h"
#include "kit/report/ShownText.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/report/ResultsFixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the journal report from both ends: plain texts go into the grading, parsing, date and
// class helpers, and whole journals go through the reader into rows, tables, CSV and HTML.
// Journal-wide tests start from the fixed journal, written to a scratch directory and read back,
// so their expected rows depend on the pupils, dates and counts set in the fixture. The usual path
// is records, then ReportRows with a filter and a scale, then one of the formatters. A change to
// the fixture or to a default threshold therefore shows up in several tests at once.
TEST(Grading, DefaultScaleAndItsEdges) {
  const TGradeScale scale;
  // Thresholds are inclusive, so the cases come in pairs around them: 86 is still a 5 and 85 a 4,
  // 71 a 4 and 70 a 3, 51 a 3 and 50 a 2.
  const struct {
    int Percent;
    int Grade;
  } cases[] = {{100, 5}, {86, 5}, {85, 4}, {71, 4}, {70, 3}, {51, 3}, {50, 2}, {0, 2}};
  for (const auto& c : cases) EXPECT_EQ(Grade(c.Percent, scale), c.Grade) << c.Percent;
}

// An accepted text is three whole numbers from 0 to 100, strictly falling, with no spaces: 100,1,0
// passes, while 86,86,51 fails because two thresholds are equal.
TEST(Grading, ScaleFromTheCommandLine) {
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
    // Filled beforehand with a rising scale that no accepted text can give, so a refused text can
    // be seen to leave the caller's scale as it was.
    TGradeScale scale{1, 2, 3};
    EXPECT_EQ(ParseGradeScale(c.Text, &scale), c.Ok) << c.Text;
    const TGradeScale expected = c.Ok ? c.Scale : TGradeScale{1, 2, 3};
    EXPECT_EQ(scale.Five, expected.Five) << c.Text;
    EXPECT_EQ(scale.Three, expected.Three) << c.Text;
  }
}

// Most cases are one edit away from a valid record, so the result can be put down to that edit
// alone.
TEST(RecordParser, RefusesBrokenRecordsAndTellsWhy) {
  const std::string good = RecordJson(PupilRecord("A", "7", "T", "2024-09-02T10:00:00+03:00", 3));
  TJournalRecord record;
  std::string why;
  // The unedited record has to parse first, otherwise the Broken results below would prove nothing
  // about the edits.
  ASSERT_EQ(ParseRecord(good, true, &record, &why), TParseResult::Ok) << why;
  // Edits a copy, so the cases do not build on each other. The text looked for must occur exactly
  // as RecordJson spaces it: when find() fails, replace() throws std::out_of_range.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The percent of 8 to be replaced is what PupilRecord stores for 3 right of 35: 300 / 35 cut to
  // a whole number.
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
  ASSERT_EQ(ParseRecord(cases[std::size(cases) - 1].Json, true, &record, &why), TParseResult::Ok);
  EXPECT_EQ(record.Pupil, "Ж\xF0\x9F\x98\x80");
}

TEST(ReadRecords, ReadsTheGoodAndNamesEachBrokenFile) {
  TScratchDir dir;
  WriteFixedJournal(dir.Path());
  std::vector<TJournalRecord> records;
  std::set<std::string> skipped;
  // Broken files do not fail the call: they go to the callback with a reason, and reading carries
  // on with the rest.
  ASSERT_TRUE(
      ReadRecords(dir.Path(), false, &records, [&](const fs::path& file, const std::string& why) {
        EXPECT_FALSE(why.empty());
        // Kept as a set because the order in which a directory lists its files is not fixed.
        skipped.insert(file.filename().string());
      }));
  EXPECT_EQ(records.size(), 6u);
  // Equality works both ways: a broken file passed over in silence fails here, and so does a
  // warning about notes.txt or the temporary file.
  EXPECT_EQ(skipped, std::set<std::string>(std::begin(kBrokenFiles), std::end(kBrokenFiles)));
  // The second argument was false, which leaves the answers out of the records.
  for (const TJournalRecord& record : records) EXPECT_TRUE(record.Answers.empty());
  // A directory that is not there is a failure of the whole call, unlike a broken file inside one.
  EXPECT_FALSE(ReadRecords(dir.Path() / "missing", false, &records, [](auto&, auto&) {}));
}

// Goes through real files, so the report tests see records as the reader returns them. It passes
// true where the reader's test passes false, because the question statistics need the answers.
std::vector<TJournalRecord> FixedRecords() {
  TScratchDir dir;
  WriteFixedJournal(dir.Path());
  std::vector<TJournalRecord> records;
  ReadRecords(dir.Path(), true, &records, [](auto&, auto&) {});
  return records;
}

TEST(Report, RowsAreGradedSortedAndFiltered) {
  const std::vector<TJournalRecord> records = FixedRecords();
  // Shortens a row to the pupil and the grade, enough to check filter, order and grading in one
  // comparison. An unfinished run shows a dash for its grade.
  const auto pupils = [&records](const TRecordFilter& filter, const TGradeScale& scale = {}) {
    std::vector<std::string> out;
    for (const TReportRow& row : ReportRows(records, filter, scale)) {
      out.push_back(row.Pupil + " " + GradeText(row));
    }
    return out;
  };
  // Rows go by class, then name, then start. Петрова's fractions of 2 September come before her
  // geography of 4 September, though the test names sort the other way. Иванов's 25 of 35 is 71%,
  // just enough for a 4.
  EXPECT_EQ(pupils({}),
            (std::vector<std::string>{"Иванов Пётр 4", "Иванов Пётр 5", "Петрова Анна 4",
                                      "Петрова Анна —", "=HYPERLINK(\"x\") 2", "Сидоров Иван 3"}));
  // The class is matched whatever its letter case.
  EXPECT_EQ(pupils({"", "7б", ""}),
            (std::vector<std::string>{"=HYPERLINK(\"x\") 2", "Сидоров Иван 3"}));
  // Part of the test's name is enough, and letter case does not matter.
  EXPECT_EQ(pupils({"ГЕОГРАФ", "", ""}),
            (std::vector<std::string>{"Иванов Пётр 4", "Петрова Анна —"}));
  // The first day counts: runs of 3 September itself stay in.
  EXPECT_EQ(pupils({"", "", "2024-09-03"}),
            (std::vector<std::string>{"Петрова Анна —", "=HYPERLINK(\"x\") 2", "Сидоров Иван 3"}));
  // All three filters must hold together, and spaces around the class are dropped. With this scale
  // 100% is exactly a 5 and 85% a 4.
  EXPECT_EQ(pupils({"дроби", " 7а ", "2024-09-01"}, TGradeScale{100, 80, 50}),
            (std::vector<std::string>{"Иванов Пётр 5", "Петрова Анна 4"}));
}

TEST(Report, TableAndCsv) {
  const std::vector<TReportRow> rows = ReportRows(FixedRecords(), {"", "7Б", ""}, {});
  // Percents are cut, not rounded: 17 of 35 is 48.57 and shows as 48%. Padding counts letters
  // rather than bytes, and the last column has no trailing spaces.
  EXPECT_EQ(FormatTable(rows),
            "Ученик           Класс  Тест   Дата        Верно     %    Оценка  Состояние\n"
            "=HYPERLINK(\"x\")  7Б     Дроби  03.09.2024  17 из 35  48%  2       закончен\n"
            "Сидоров Иван     7Б     Дроби  03.09.2024  18 из 35  51%  3       закончен\n");
  // The leading bytes are the UTF-8 byte order mark, by which spreadsheets recognise the encoding.
  // A text starting with an equals sign gets an apostrophe so that it is not run as a formula, and
  // its inner quotes are doubled.
  EXPECT_EQ(FormatCsv(rows),
            "\xEF\xBB\xBF"
            "Ученик;Класс;Тест;Дата;Верно;Отвечено;Вопросов;Процент;Оценка;Состояние\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\";7Б;Дроби;03.09.2024 11:10;17;35;35;48;2;закончен\r\n"
            "Сидоров Иван;7Б;Дроби;03.09.2024 11:00;18;35;35;51;3;закончен\r\n");
  // An unfinished run says how far it went, in every format.
  const std::vector<TReportRow> geography = ReportRows(FixedRecords(), {"карты", "", ""}, {});
  const std::string csv = FormatCsv(geography);
  // The test's name holds the separator itself, so it has to be quoted or the row would gain a
  // column.
  EXPECT_NE(csv.find(";\"География; карты\";"), std::string::npos) << csv;
  // Reads as 5 right, 6 answered, 35 questions, 14 percent and an empty grade.
  EXPECT_NE(csv.find(";5;6;35;14;;прерван, отвечено 6 из 35\r\n"), std::string::npos) << csv;
  EXPECT_NE(FormatTable(geography).find("прерван, отвечено 6 из 35\n"), std::string::npos);
  EXPECT_NE(FormatHtml(geography, {}, {}).find("прерван, отвечено 6 из 35"), std::string::npos);
}

TEST(Report, ATableOfUsualNamesFitsEightyColumns) {
  std::vector<TJournalRecord> records = {
      PupilRecord("Смирнова Анна", "10А", "Арифметика", "2024-09-02T10:00:00+03:00", 30),
      PupilRecord("Ли Ян", "5Б", "Дроби", "2024-09-02T10:00:00+03:00", 3),
  };
  const std::string table = FormatTable(ReportRows(records, {}, {}));
  size_t start = 0;
  // Takes the table line by line; the text ends with a line break, so no last line is missed.
  for (size_t end = table.find('\n'); end != std::string::npos; end = table.find('\n', start)) {
    const std::string line = table.substr(start, end - start);
    // Cyrillic letters take two bytes in UTF-8, so size() would count nearly twice the columns.
    EXPECT_LE(LetterCount(line), 80u) << line;
    start = end + 1;
  }
}

TEST(ShownText, ControlsAndReorderingAreShownAndNothingActs) {
  // Line breaks and tabs become one space apiece, so \r\n gives two, and other controls become
  // visible escapes. The text with a zero byte is given its length, or it would end at that byte.
  // In the broken case \xC3 opens a two-byte letter that the bracket cannot finish, so it alone is
  // replaced and the bracket stays.
  const struct {
    std::string Text;
    std::string Shown;
  } cases[] = {
      {"Петров\x1b[2K\x1b[1A\rПетров", "Петров\\x1b[2K\\x1b[1A Петров"},
      {"a\tb\nc\r\nd", "a b c  d"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"c1\xC2\x9B", "c1\\x9b"},  // U+009B, the 8-bit CSI
      {"evil\xE2\x80\xAE"
       "fdp.exe",
       "evil\\u202efdp.exe"},  // right-to-left override
      {"iso\xE2\x81\xA6x\xE2\x81\xA9", "iso\\u2066x\\u2069"},
      {"line\xE2\x80\xA8sep", "line sep"},
      {"broken\xC3(", "broken\xEF\xBF\xBD("},
      {"Ёлка «ель» — 5%", "Ёлка «ель» — 5%"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.Text), c.Shown) << c.Text;

  // A hostile name is one visible row, every other row stays on screen.
  std::vector<TJournalRecord> records = FixedRecords();
  // On a terminal ESC[2K erases a line and ESC[1A moves up one, so printed raw this name would
  // wipe the rows above it.
  records[1].Pupil = "Петров\x1b[2K\x1b[1A\x1b[2K\x1b[1A\x1b[2K\rПетров";
  const std::vector<TReportRow> rows = ReportRows(records, {}, {});
  for (const std::string& text : {FormatTable(rows), FormatCsv(rows), FormatHtml(rows, {}, {})}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
  }
  const std::string table = FormatTable(rows);
  // One heading and six rows: the name must add no line of its own.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 7) << table;
  // Checked for the table alone, since CSV lines end in \r\n.
  EXPECT_EQ(table.find('\r'), std::string::npos) << table;
}

TEST(Report, ClassesAreOneWhateverTheirSpellingAndInSchoolOrder) {
  // Latin letters stand for the Cyrillic ones they look or sound like, and case matters in
  // choosing: 7b is 7Б, but 7B is 7В. Lowering the case before that choice would merge two
  // classes.
  const struct {
    const char* A;
    const char* B;
    bool Same;
  } spellings[] = {
      {"7А", "7а", true},   {"7А", "7a", true},   {"7А", " 7 А ", true}, {"7Б", "7b", true},
      {"7В", "7B", true},   {"7В", "7v", true},   {"10Е", "10e", true},  {"7А", "7Б", false},
      {"7А", "17А", false}, {"7А", "7АБ", false},
  };
  for (const auto& c : spellings) {
    EXPECT_EQ(ClassKey(c.A) == ClassKey(c.B), c.Same) << c.A << " / " << c.B;
  }
  // Compared as plain text 10А would come before 5А, so the number has to be compared as a number.
  // A class without a number goes last.
  const std::vector<std::string> ordered = {"5А", "7а", "7Б", "10А", "11В", "Кружок"};
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(ClassBefore(ClassKey(ordered[i]), ClassKey(ordered[i + 1]))) << ordered[i];
    // The reverse must be false as well: a comparison true both ways is no strict order, and
    // sorting with it is undefined behaviour.
    EXPECT_FALSE(ClassBefore(ClassKey(ordered[i + 1]), ClassKey(ordered[i]))) << ordered[i];
  }

  std::vector<TJournalRecord> records;
  for (const char* schoolClass : {"10А", "7a", "7А", "7 а", "5Б", "7Б"}) {
    records.push_back(PupilRecord(std::string("П ") + schoolClass, schoolClass, "Дроби",
                                  "2024-09-02T10:00:00+03:00", 30));
  }
  std::vector<std::string> classes;
  for (const TReportRow& row : ReportRows(records, {}, {})) classes.push_back(row.Class);
  EXPECT_EQ(classes, (std::vector<std::string>{"5Б", "7А", "7А", "7А", "7Б", "10А"}))
      << "each class shown one way: without Latin letters, as most of its rows spell it";
  // Three records spell this class differently, and one spelling in the filter finds them all.
  EXPECT_EQ(ReportRows(records, {"", "7A", ""}, {}).size(), 3u);
}

TEST(Report, DatesAsTheTableShowsThemOrAsIso) {
  // An empty result means refused. Day and month need two digits, so 1.9.2024 is not taken, and
  // neither are month 13 and day 32.
  const struct {
    const char* Text;
    const char* Iso;
  } cases[] = {
      {"2024-09-01", "2024-09-01"},
      {"01.09.2024", "2024-09-01"},
      {"31.12.2026", "2026-12-31"},
      {"2024-13-01", ""},
      {"32.01.2024", ""},
      {"1.9.2024", ""},
      {"yesterday", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDate(c.Text), c.Iso) << c.Text;
}

TEST(Report, TamperingIsNoticed) {
  TJournalRecord record = PupilRecord("A", "7А", "T", "2024-09-02T10:00:00+03:00", 30);
  record.User = "ivanov";
  record.Finished = "2024-09-02T10:20:00+03:00";
  // The offset in the text must be taken off: 10:20 at +03:00 is 07:20 UTC.
  std::int64_t finished = 0;
  ASSERT_TRUE(IsoSeconds(record.Finished, &finished));
  EXPECT_EQ(finished, 1725261600);  // 07:20 UTC
  // Two independent checks: the file's owner against the user in the record, and its modification
  // time against the finish. A delay is allowed up to kLateWriteSeconds, and the third case is one
  // second past it.
  const struct {
    const char* Name;
    const char* Owner;
    std::int64_t Modified;
    std::vector<std::string> Found;
  } cases[] = {
      {"as written", "ivanov", finished + 1, {}},
      {"another pupil's file", "petrov", finished, {"«petrov»"}},
      {"changed later", "ivanov", finished + kLateWriteSeconds + 1, {"изменён"}},
      {"both", "petrov", finished + 86400, {"«petrov»", "изменён"}},
  };
  for (const auto& c : cases) {
    TRecordFile file;
    file.Modified = c.Modified;
    const std::string warning = RecordWarning(record, file, c.Owner);
    EXPECT_EQ(warning.empty(), c.Found.empty()) << c.Name << ": " << warning;
    // Looks for parts, so the wording may change as long as the owner's name and the word for a
    // change stay.
    for (const std::string& part : c.Found) {
      EXPECT_NE(warning.find(part), std::string::npos) << c.Name << ": " << warning;
    }
  }

  // A class server's record belongs to the account that ran the server, which owns the
  // journal's folder: only another owner is warned of.
  TScratchDir journal;
  TJournalRecord served = record;
  served.User = kClassServerUser;
  TRecordFile servedFile;
  // The file itself is never made: the owner of its folder is enough for this check.
  servedFile.Path = journal.Path() / "run.json";
  servedFile.Modified = finished;
  const std::string teacher = OwnerName(getuid());
  EXPECT_EQ(RecordWarning(served, servedFile, teacher), "") << "the teacher's own server";
  EXPECT_NE(RecordWarning(served, servedFile, teacher + "x").find("сервера класса"),
            std::string::npos);
  EXPECT_NE(RecordWarning(served, TRecordFile{}, teacher).find("сервера класса"), std::string::npos)
      << "a folder that cannot be looked at";

  TScratchDir dir;
  const struct {
    // Anyone who can write to a folder can delete or replace files in it, unless the sticky bit
    // (the leading 1) keeps that to their owners. So 0777 and 0770 are warned of, while 01777 is
    // not.
    mode_t Mode;
    bool Warned;
  } folders[] = {{0777, true}, {0770, true}, {01777, false}, {01733, false}, {0755, false}};
  for (const auto& f : folders) {
    // Set with chmod because the umask would cut bits from a mode given at creation.
    ASSERT_EQ(chmod(dir.Path().c_str(), f.Mode), 0);
    EXPECT_EQ(FolderWarning(dir.Path()).empty(), !f.Warned) << std::oct << f.Mode;
  }
  chmod(dir.Path().c_str(), 0755);
}

TEST(Report, HtmlEscapesTextsAndOrdersQuestionsFromTheHardest) {
  std::vector<TJournalRecord> records = FixedRecords();
  records[0].Pupil = "<script>alert(1)</script>";
  TQuestionCounter questions;
  for (const TJournalRecord& record : records) questions.Add(record);
  const std::vector<TQuestionStats> hardest = questions.Hardest();
  ASSERT_FALSE(hardest.empty());
  for (size_t i = 0; i + 1 < hardest.size(); ++i) {
    // Compares shares of right answers without dividing: 1 of 3 comes before 1 of 2 because 1 * 2
    // <= 1 * 3. Equal shares may stand in either order.
    EXPECT_LE(hardest[i].Right * hardest[i + 1].Asked, hardest[i + 1].Right * hardest[i].Asked);
  }
  // The heading only tells what was asked for. The rows below are made with an empty filter and
  // the default scale, so nothing here filters them.
  TReportHeading heading;
  heading.Filter.Class = "7Б";
  heading.Filter.Since = "2024-09-01";
  heading.Scale = {90, 75, 50};
  const std::string html = FormatHtml(ReportRows(records, {}, {}), hardest, heading);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  // This also rules out an SVG namespace address, which inline SVG in HTML does not need.
  EXPECT_EQ(html.find("http:"), std::string::npos) << "nothing may be fetched";
  EXPECT_EQ(html.find("https:"), std::string::npos) << "nothing may be fetched";
  EXPECT_NE(html.find("<svg id=\"grades\""), std::string::npos);
  EXPECT_NE(html.find("<svg id=\"questions\""), std::string::npos);
  // What made the page, and the questions by their text.
  EXPECT_NE(html.find("Отбор: класс 7Б, с 01.09.2024. Шкала: «5» от 90%, «4» от 75%, «3» от 50%."),
            std::string::npos)
      << html;
  EXPECT_NE(html.find(">1. " + hardest[0].Question + " — "), std::string::npos) << html;
}

TEST(Report, ChartsHoldAnyCount) {
  // Counts a hostile journal can claim: the bars are still within the chart.
  TQuestionStats many;
  many.Test = "T";
  many.Question = std::string(5000, 'q');
  // Multiplied by a pixel width, such a count no longer fits an int, so the bar's width must be
  // worked out in a wider type.
  many.Asked = std::numeric_limits<int>::max();
  many.Right = many.Asked - 1;
  const std::string html = FormatHtml({}, {many}, {});
  // One wrong answer in two billion still leaves the bar short of full: the width is cut to 399,
  // not rounded up.
  EXPECT_NE(html.find("class=\"right\" x=\"0\" y=\"18\" width=\"399\""), std::string::npos);
  // A long question is cut to 39 letters and an ellipsis, 40 in all.
  EXPECT_NE(html.find(std::string(39, 'q') + "…"), std::string::npos);
}

}  // namespace
