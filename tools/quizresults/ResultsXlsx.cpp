// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizresults/ResultsXlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "kit/report/FigureText.h"
#include "kit/report/ItemFlags.h"
#include "kit/report/ItemsReport.h"
#include "kit/report/ShownText.h"
#include "platform/FileLookup.h"

namespace {

// Excel's limits on a sheet's name.
constexpr size_t kSheetNameLetters = 31;
constexpr char kSheetNameForbidden[] = "[]:*?/\\";
constexpr char kUntitledSheet[] = "Без названия";
// Column widths in characters: at least the header's, at most this.
constexpr size_t kWidestColumn = 60;
// The columns holding numbers (Верно, Отвечено, Вопросов, Процент, Оценка).
constexpr bool kNumberColumn[kSheetColumns] = {false, false, false, false, true,
                                               true,  true,  true,  true,  false};

// A test's title as a sheet name no other sheet has (names are told apart in any case).
std::string SheetName(const std::string& test, std::set<std::string>* taken) {
  std::string clean;
  for (const char c : test) {
    clean += std::string_view(kSheetNameForbidden).find(c) == std::string_view::npos ? c : '_';
  }
  while (!clean.empty() && clean.front() == '\'') clean.erase(0, 1);
  while (!clean.empty() && clean.back() == '\'') clean.pop_back();
  if (clean.empty()) clean = kUntitledSheet;
  for (int n = 1;; ++n) {
    const std::string suffix = n == 1 ? "" : " (" + std::to_string(n) + ")";
    std::string name = CutText(clean, kSheetNameLetters - LetterCount(suffix));
    // A cut name ends in "…" there; the sheet's whole title is in its rows.
    name += suffix;
    if (taken->insert(FoldCase(name)).second) return name;
  }
}

// The item statistics' sheet: the CSV file's two tables one under the other, and what
// stands out in each question beside it.
constexpr char kItemsSheet[] = "Статистика вопросов";
constexpr char kFlagsHeader[] = "flags";
constexpr size_t kItemsColumnWidth = 16;
constexpr size_t kItemsTextWidth = 40;

// A row of cells: numbers as numbers, texts as texts (never formulas), empty cells left
// empty.
void WriteCells(lxw_worksheet* sheet, lxw_row_t r, const std::vector<std::string>& cells,
                bool number(int), lxw_format* format) {
  for (size_t c = 0; c < cells.size(); ++c) {
    if (cells[c].empty()) continue;
    const auto column = static_cast<lxw_col_t>(c);
    if (number(static_cast<int>(c))) {
      worksheet_write_number(sheet, r, column, std::strtod(cells[c].c_str(), nullptr), format);
    } else {
      worksheet_write_string(sheet, r, column, cells[c].c_str(), format);
    }
  }
}

bool WriteItemsSheet(lxw_workbook* book, lxw_format* bold, const std::vector<TTestItems>& tests,
                     std::set<std::string>* taken) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, SheetName(kItemsSheet, taken).c_str());
  if (!sheet) return false;
  const auto text = [](int) { return false; };
  std::vector<std::string> header(std::begin(kItemQuestionHeader), std::end(kItemQuestionHeader));
  header.push_back(kFlagsHeader);
  WriteCells(sheet, 0, header, text, bold);
  lxw_row_t r = 1;
  for (const TTestItems& test : tests) {
    for (const TQuestionFigures& question : test.Questions) {
      std::vector<std::string> cells = ItemQuestionCells(test, question, kFilePoint);
      cells.push_back(ShownText(FlagsText(question)));
      WriteCells(sheet, r++, cells, ItemQuestionNumberColumn, nullptr);
    }
  }
  ++r;  // one blank row between the tables, as in the CSV file
  WriteCells(sheet, r++,
             std::vector<std::string>(std::begin(kItemTestHeader), std::end(kItemTestHeader)), text,
             bold);
  for (const TTestItems& test : tests) {
    WriteCells(
        sheet, r++, ItemTestCells(test, kFilePoint), [](int c) { return c > 0; }, nullptr);
  }
  for (int c = 0; c <= kItemQuestionColumns; ++c) {
    const bool wide = c == 0 || c == 1 || c >= kItemQuestionColumns - 1;
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         static_cast<double>(wide ? kItemsTextWidth : kItemsColumnWidth), nullptr);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  return true;
}

}  // namespace

bool WriteXlsx(const std::string& path, const std::vector<TReportRow>& rows, std::string* error,
               const std::vector<TTestItems>* items) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) {
    *error = "не удалось создать книгу";
    return false;
  }
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);

  std::map<std::string, std::vector<const TReportRow*>> byTest;
  for (const TReportRow& row : rows) byTest[row.Test].push_back(&row);
  if (byTest.empty()) byTest[""];  // a book needs a sheet, even an empty one
  std::set<std::string> taken;
  for (const auto& [test, testRows] : byTest) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, SheetName(test, &taken).c_str());
    if (!sheet) {
      workbook_close(book);
      *error = "не удалось добавить лист";
      return false;
    }
    size_t widths[kSheetColumns] = {};
    for (size_t c = 0; c < kSheetColumns; ++c) {
      worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kSheetHeader[c], bold);
      widths[c] = LetterCount(kSheetHeader[c]);
    }
    lxw_row_t r = 1;
    for (const TReportRow* row : testRows) {
      const std::vector<std::string> cells = SheetCells(*row);
      for (size_t c = 0; c < kSheetColumns; ++c) {
        const auto column = static_cast<lxw_col_t>(c);
        widths[c] = std::max(widths[c], LetterCount(cells[c]));
        if (cells[c].empty()) continue;
        if (kNumberColumn[c]) {
          worksheet_write_number(sheet, r, column, std::strtod(cells[c].c_str(), nullptr), nullptr);
        } else {
          worksheet_write_string(sheet, r, column, cells[c].c_str(), nullptr);
        }
      }
      ++r;
    }
    for (size_t c = 0; c < kSheetColumns; ++c) {
      worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                           static_cast<double>(std::min(widths[c], kWidestColumn) + 2), nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
  }
  if (items && !WriteItemsSheet(book, bold, *items, &taken)) {
    workbook_close(book);
    *error = "не удалось добавить лист";
    return false;
  }
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) {
    *error = std::string("не удалось записать книгу: ") + lxw_strerror(closed);
    return false;
  }
  return true;
}
