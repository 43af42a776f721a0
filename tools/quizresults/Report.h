#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/journal/JournalRecord.h"
#include "tools/quizresults/Grading.h"

// Which records a report takes; an empty field takes all.
struct TRecordFilter {
  std::string Test;   // part of the test's title, in any letter case
  std::string Class;  // the class, in any letter case, blanks around ignored
  std::string Since;  // "YYYY-MM-DD": runs started on that day or later
};

// True for "YYYY-MM-DD" with a month 1..12 and a day 1..31.
bool ValidDate(std::string_view date);

bool Matches(const TJournalRecord& record, const TRecordFilter& filter);

// The records that pass the filter, in their order.
std::vector<const TJournalRecord*> Filtered(const std::vector<TJournalRecord>& records,
                                            const TRecordFilter& filter);

// One line of the class table, the texts ready to show (UTF-8).
struct TReportRow {
  std::string Pupil;
  std::string Class;
  std::string Test;
  std::string Date;  // "14.05.2024 10:03", from the local time the run started
  int Correct = 0;
  int RunLength = 35;
  int Answered = 0;
  int Percent = 0;
  int Grade = 0;  // 0: the run was not finished, so not graded
  std::string Status;
};

// The rows of the records that pass the filter, by class, pupil, then time.
std::vector<TReportRow> ReportRows(const std::vector<TJournalRecord>& records,
                                   const TRecordFilter& filter, const TGradeScale& scale);

// The grade as shown: "5" .. "2", or "—" for a run that was not finished.
std::string GradeText(const TReportRow& row);
// "28 из 35".
std::string CorrectText(const TReportRow& row);
// The status in Russian: "закончен", "начат заново", "прерван".
std::string StatusText(const std::string& status);

// The table for the terminal, columns padded with spaces, one row a line.
std::string FormatTable(const std::vector<TReportRow>& rows);

// The table as CSV for spreadsheets: UTF-8 with a byte-order mark, ';' between
// fields, CR LF line ends; a field that a spreadsheet would take for a formula is
// quoted as text.
std::string FormatCsv(const std::vector<TReportRow>& rows);

// What the runs say about one question of one test.
struct TQuestionStats {
  std::string Test;
  std::string Question;
  std::string CorrectAnswer;
  int Asked = 0;
  int Right = 0;
  std::map<std::string, int> WrongChosen;  // each wrong answer chosen: how often
};

// Every question the records answered, the hardest first: the smallest share of right
// answers; questions of an equal share by test, then question.
std::vector<TQuestionStats> QuestionStats(const std::vector<const TJournalRecord*>& records);

// One self-contained HTML page: the class table, the grade distribution, the share of
// right answers per question from the hardest, and the wrong answers chosen per
// question. Needs no network; the charts are inline SVG.
std::string FormatHtml(const std::vector<TReportRow>& rows,
                       const std::vector<const TJournalRecord*>& records);
