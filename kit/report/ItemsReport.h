// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "kit/report/JournalItems.h"

// The item statistics of the tests (quizresults --items) as the terminal, the CSV file
// and the spreadsheet show them; every text from a record is shown as ShownText shows it.

// The columns of the two tables, as the CSV file heads them: the questions, then the
// tests.
constexpr int kItemQuestionColumns = 9;
extern const char* const kItemQuestionHeader[kItemQuestionColumns];
constexpr int kItemTestColumns = 9;
extern const char* const kItemTestHeader[kItemTestColumns];

// One question's cells under kItemQuestionHeader and one test's under kItemTestHeader:
// figures with two decimals and this decimal point, an empty cell for a figure that is
// undefined; "chosen" as "answer=count" joined by " | ", the correct answer first.
std::vector<std::string> ItemQuestionCells(const TTestItems& test, const TQuestionFigures& question,
                                           char point);
std::vector<std::string> ItemTestCells(const TTestItems& test, char point);

// The columns of kItemQuestionCells that hold numbers (the others hold texts).
bool ItemQuestionNumberColumn(int column);

// For the terminal, test by test: its title, bank and figures, then its questions from
// the hardest, columns padded with spaces, each with the answers chosen and what stands
// out in it; the Russian decimal comma.
void WriteItemsTable(const std::vector<TTestItems>& tests, std::ostream& out);

// The two tables as CSV, for other programs: UTF-8 with a byte-order mark, ',' between
// fields, CR LF line ends, a point in numbers; the questions' table (its header row,
// then every test's questions), one blank line, then the tests' table.
std::string FormatItemsCsv(const std::vector<TTestItems>& tests);
