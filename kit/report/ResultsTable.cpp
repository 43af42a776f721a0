// SPDX-License-Identifier: GPL-3.0-or-later
// The class table for the terminal and for spreadsheets.
#include <algorithm>
#include <array>
#include <sstream>

#include "kit/report/Report.h"
#include "kit/report/ShownText.h"

namespace {

// The terminal's table: its columns, the date without the time, so that a row of
// usual names fits 80 columns.
constexpr int kColumns = 8;
// Titles stand in the order in which Cells fills a row, so a column is added or moved in both.
const char* const kHeader[kColumns] = {"Ученик", "Класс", "Тест",   "Дата",
                                       "Верно",  "%",     "Оценка", "Состояние"};
constexpr size_t kColumnGap = 2;
constexpr size_t kDateLength = 10;  // "14.05.2024"
constexpr char kCsvSeparator = ';';

// The date without its time; a date that is no date is cut at a whole letter.
std::string DateCell(const std::string& date) {
  // A cut at byte 10 may fall inside a letter, so the end steps back to that letter's first byte.
  // With "1" followed by five Cyrillic letters (11 bytes), byte 10 continues the fifth letter, so
  // the end becomes 9 and four whole letters remain.
  size_t end = std::min(date.size(), kDateLength);
  while (end > 0 && end < date.size() && (static_cast<unsigned char>(date[end]) & 0xC0) == 0x80) {
    --end;
  }
  return date.substr(0, end);
}

std::array<std::string, kColumns> Cells(const TReportRow& row) {
  return {row.Pupil,          row.Class,        row.Test,
          DateCell(row.Date), CorrectText(row), std::to_string(row.Percent) + "%",
          GradeText(row),     StateText(row)};
}

}  // namespace

std::string CsvField(std::string text, char separator) {
  // A spreadsheet may run a cell that starts with one of these characters as a formula; the
  // apostrophe makes it text. It is added before the quoting below so that it lands inside the
  // quotes: "=1;2" is written as "'=1;2", quotes included.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    text = "'" + text;
  }
  if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    // A quote inside a quoted field is doubled, so a"b is written as "a""b".
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

const char* const kSheetHeader[kSheetColumns] = {"Ученик", "Класс",    "Тест",     "Дата",
                                                 "Верно",  "Отвечено", "Вопросов", "Процент",
                                                 "Оценка", "Состояние"};

// The cells follow the order of kSheetHeader. The percentage goes without its sign and the date
// uncut, unlike in Cells, and a grade of 0 leaves its cell empty.
std::vector<std::string> SheetCells(const TReportRow& row) {
  return {row.Pupil,
          row.Class,
          row.Test,
          row.Date,
          std::to_string(row.Correct),
          std::to_string(row.Answered),
          std::to_string(row.RunLength),
          std::to_string(row.Percent),
          row.Grade == 0 ? "" : std::to_string(row.Grade),
          StateText(row)};
}

void WriteTable(const std::vector<TReportRow>& rows, std::ostream& out) {
  // The texts are cut when read, so the widest cell is bounded.
  size_t widths[kColumns] = {};
  // Widths are counted in letters, not bytes: "Класс" is 10 bytes but 5 letters, and padding by
  // bytes would misalign the columns.
  for (int c = 0; c < kColumns; ++c) widths[c] = LetterCount(kHeader[c]);
  for (const TReportRow& row : rows) {
    const auto cells = Cells(row);
    for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], LetterCount(cells[c]));
  }
  const auto line = [&out, &widths](const auto& cells) {
    std::string text;
    for (int c = 0; c < kColumns; ++c) {
      text += cells[c];
      // The subtraction cannot wrap below zero, since the width is the maximum over these same
      // cells. In a column 6 wide, "Иван" gets 6 - 4 + 2 = 4 spaces; the last column gets none, so
      // lines have no trailing padding.
      if (c + 1 < kColumns) text.append(widths[c] - LetterCount(cells[c]) + kColumnGap, ' ');
    }
    text += '\n';
    out << text;
  };
  line(kHeader);
  for (const TReportRow& row : rows) line(Cells(row));
}

std::string FormatTable(const std::vector<TReportRow>& rows) {
  std::ostringstream out;
  WriteTable(rows, out);
  return out.str();
}

std::string FormatCsv(const std::vector<TReportRow>& rows) {
  // The byte order mark lets spreadsheet programs recognise the text as UTF-8.
  std::string out = kUtf8Bom;
  const auto line = [&out](const auto& cells) {
    for (size_t c = 0; c < kSheetColumns; ++c) {
      if (c > 0) out += kCsvSeparator;
      out += CsvField(cells[c], kCsvSeparator);
    }
    out += "\r\n";
  };
  line(kSheetHeader);
  for (const TReportRow& row : rows) line(SheetCells(row));
  return out;
}
