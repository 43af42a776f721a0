// The class table for the terminal and for spreadsheets.
#include <algorithm>

#include "tools/quizresults/Report.h"

namespace {

constexpr int kColumns = 8;
const char* const kHeader[kColumns] = {"Ученик", "Класс",   "Тест",   "Дата",
                                       "Верно",  "Процент", "Оценка", "Состояние"};
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kCsvSeparator = ';';

std::vector<std::string> Cells(const TReportRow& row) {
  return {row.Pupil,        row.Class,
          row.Test,         row.Date,
          CorrectText(row), std::to_string(row.Percent) + "%",
          GradeText(row),   StatusText(row.Status)};
}

// Letters on screen: every UTF-8 byte that does not continue a letter.
size_t Width(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// A field as CSV: quoted when it holds the separator, a quote or a line end; a text
// that a spreadsheet would run as a formula (a pupil may type "=...") gets a leading
// apostrophe, which the spreadsheet shows as text.
std::string CsvField(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    text = "'" + text;
  }
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::string FormatTable(const std::vector<TReportRow>& rows) {
  std::vector<std::vector<std::string>> lines;
  lines.emplace_back(std::begin(kHeader), std::end(kHeader));
  for (const TReportRow& row : rows) lines.push_back(Cells(row));
  size_t widths[kColumns] = {};
  for (const auto& line : lines) {
    for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], Width(line[c]));
  }
  std::string out;
  for (const auto& line : lines) {
    std::string text;
    for (int c = 0; c < kColumns; ++c) {
      text += line[c];
      if (c + 1 < kColumns) text += std::string(widths[c] - Width(line[c]) + 2, ' ');
    }
    out += text + "\n";
  }
  return out;
}

std::string FormatCsv(const std::vector<TReportRow>& rows) {
  std::string out = kUtf8Bom;
  const auto line = [&out](const std::vector<std::string>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += kCsvSeparator;
      out += CsvField(cells[c]);
    }
    out += "\r\n";
  };
  line({"Ученик", "Класс", "Тест", "Дата", "Верно", "Вопросов", "Процент", "Оценка", "Состояние"});
  for (const TReportRow& row : rows) {
    line({row.Pupil, row.Class, row.Test, row.Date, std::to_string(row.Correct),
          std::to_string(row.RunLength), std::to_string(row.Percent),
          row.Grade == 0 ? "" : std::to_string(row.Grade), StatusText(row.Status)});
  }
  return out;
}
