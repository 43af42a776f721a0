// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/grading/Grading.h"
#include "kit/journal/JournalRecord.h"
#include "kit/report/JournalItems.h"

// Which records a report takes; an empty field takes all.
struct TRecordFilter {
  std::string Test;   // part of the test's title, in any letter case
  std::string Class;  // the class, folded as ClassKey folds it
  std::string Since;  // "YYYY-MM-DD": runs started on that day or later
};

// "YYYY-MM-DD", or "DD.MM.YYYY" as the table prints dates, with a month 1..12 and a
// day 1..31, as "YYYY-MM-DD"; empty for anything else.
std::string ParseDate(std::string_view date);

// A class name folded so that what a pupil means as one class is one: letter case and
// blanks do not count, and Latin letters that look like or stand for Cyrillic ones
// («7a», «7b», «7B») count as those («7а», «7б», «7в»).
std::string ClassKey(std::string_view schoolClass);
// Classes in school order: by their number first (5А < 7Б < 10А), then by their letters.
bool ClassBefore(std::string_view keyA, std::string_view keyB);

bool Matches(const TJournalRecord& record, const TRecordFilter& filter);

// The records that pass the filter, in their order.
std::vector<const TJournalRecord*> Filtered(const std::vector<TJournalRecord>& records,
                                            const TRecordFilter& filter);

// One line of the class table, the texts safe to show (ShownText) in UTF-8.
struct TReportRow {
  std::string Pupil;
  std::string Class;  // as the class is shown: one spelling for each ClassKey
  std::string Test;
  std::string Date;     // "14.05.2024 10:03", from the local time the run started
  std::string Started;  // as the record has it, for sorting
  std::string ClassKey;
  int Correct = 0;
  int RunLength = 35;
  int Answered = 0;
  int Percent = 0;
  int Grade = 0;  // 0: the run was not finished, so not graded
  std::string Status;
  std::string Warning;  // what looks tampered with; empty when nothing does
  bool MistakesShown = false;  // the class server showed the pupil the run's mistakes
};

// The row of one record (the warning left empty).
TReportRow MakeRow(const TJournalRecord& record, const TGradeScale& scale);

// Sorts the rows by class, pupil, then time, and shows each class one way: as most of
// its rows spell it.
void OrderRows(std::vector<TReportRow>* rows);

// The rows of the records that pass the filter, ordered as OrderRows orders them.
std::vector<TReportRow> ReportRows(const std::vector<TJournalRecord>& records,
                                   const TRecordFilter& filter, const TGradeScale& scale);

// The grade as shown: "5" .. "2", or "—" for a run that was not finished.
std::string GradeText(const TReportRow& row);
// "28 из 35".
std::string CorrectText(const TReportRow& row);
// The status in Russian: "закончен", "начат заново", "прерван"; an unfinished run with
// how many questions were answered ("прерван, отвечено 10 из 35"), ", ошибки показаны"
// once the class server showed the pupil the run's mistakes, and the warning.
std::string StateText(const TReportRow& row);
// A status alone in Russian.
std::string StatusText(const std::string& status);

// The table for the terminal, columns padded with spaces, one row a line, written as
// it is made.
void WriteTable(const std::vector<TReportRow>& rows, std::ostream& out);
std::string FormatTable(const std::vector<TReportRow>& rows);

// The columns of the CSV file and the spreadsheet, and one row's cells under them; a
// number is written as its digits, an empty cell for a grade not given.
constexpr int kSheetColumns = 10;
extern const char* const kSheetHeader[kSheetColumns];
std::vector<std::string> SheetCells(const TReportRow& row);

// A text as one CSV field: quoted when it holds the separator, a quote or a line end; a
// text that a spreadsheet would run as a formula (a pupil may type "=...") gets a leading
// apostrophe, which the spreadsheet shows as text.
std::string CsvField(std::string text, char separator);
// A CSV file starts so, that spreadsheets take it as UTF-8.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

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

// Counts the answers of records as they are read: the memory grows with the questions
// of the journal, not with its records.
class TQuestionCounter {
 public:
  void Add(const TJournalRecord& record);
  // Every question counted, as QuestionStats orders them.
  std::vector<TQuestionStats> Hardest() const;

 private:
  std::map<std::pair<std::string, std::string>, TQuestionStats> byQuestion_;
};

// Every question the records answered, the hardest first: the smallest share of right
// answers; questions of an equal share by test, then question.
std::vector<TQuestionStats> QuestionStats(const std::vector<const TJournalRecord*>& records);

// What made a page: its filter, its scale and when it was made.
struct TReportHeading {
  TRecordFilter Filter;
  TGradeScale Scale;
  std::time_t Made = 0;
  std::string FolderWarning;  // the journal's folder is not safe; empty when it is
  std::string Selection;      // what the records are when not the filter's (one lesson)
};

// One self-contained HTML page: what made it, the class table, the grade distribution,
// the share of right answers per question from the hardest, and the wrong answers
// chosen per question; with items, their item statistics last. Needs no network; the
// charts are inline SVG.
std::string FormatHtml(const std::vector<TReportRow>& rows,
                       const std::vector<TQuestionStats>& questions, const TReportHeading& heading,
                       const std::vector<TTestItems>* items = nullptr);
