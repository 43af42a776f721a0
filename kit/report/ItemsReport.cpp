// SPDX-License-Identifier: GPL-3.0-or-later
// The item statistics for the terminal and for other programs.
#include "kit/report/ItemsReport.h"

#include <algorithm>

#include "kit/report/FigureText.h"
#include "kit/report/ItemFlags.h"
#include "kit/report/Report.h"
#include "kit/report/ShownText.h"

namespace {

// Lays out the counted tests in two forms: a padded table with remarks for the terminal, and two
// CSV tables for other programs. The CSV rows come from ItemQuestionCells and ItemTestCells, while
// WriteItemsTable builds its own rows with percent signs and a decimal comma. Record texts pass
// through ShownText and figures through FigureText, so an undefined figure is an empty text in
// both forms, and only the terminal heading puts words in its place.
constexpr char kItemsCsvSeparator = ',';
constexpr char kChosenSeparator[] = " | ";

// The terminal's table of a test's questions: its columns and how much of a question
// fits; the figures are percentages.
constexpr int kTableColumns = 8;
// The names meet their cells by position only, so this order must match the rows pushed in
// WriteItemsTable.
const char* const kTableHeader[kTableColumns] = {
    "№", "Вопрос", "Показан", "Лёгкость", "Разброс", "Угадать", "Различение", "Эффективность"};
constexpr size_t kQuestionLetters = 40;
constexpr size_t kColumnGap = 2;
constexpr char kIndent[] = "    ";
constexpr size_t kShaLetters = 12;

// An undefined figure stays empty instead of becoming a lone "%"; 12.5 gives "12,50%".
std::string Percent(const std::optional<double>& figure) {
  const std::string text = FigureText(figure, kRussianPoint);
  return text.empty() ? text : text + "%";
}

// Keeps the order of Chosen, so the correct answer leads: "A=5 | B=2 | C=1".
std::string ChosenText(const TQuestionFigures& question) {
  std::string text;
  for (const auto& [answer, count] : question.Chosen) {
    if (!text.empty()) text += kChosenSeparator;
    text += ShownText(answer) + "=" + std::to_string(count);
  }
  return text;
}

// A test's heading lines on the terminal.
std::string TestHeading(const TTestItems& test) {
  const TTestFigures& f = test.Figures;
  std::string text = "Тест «" + ShownText(test.Test) + "», банк " +
                     ShownText(test.BankSha256.substr(0, kShaLetters)) +
                     "…: законченных прохождений " + std::to_string(f.Runs) + "\n";
  // Appends one named figure to the heading, with words in place of an undefined one; last ends
  // the line instead of adding a separator.
  const auto figure = [&text](const char* name, const std::string& value, bool last = false) {
    text += std::string(name) + " " + (value.empty() ? "не определено" : value);
    text += last ? "\n" : "; ";
  };
  text += kIndent;
  figure("среднее", Percent(f.Mean));
  figure("стандартное отклонение", Percent(f.Sd));
  // Skewness and kurtosis are plain ratios, so they go without a percent sign.
  figure("асимметрия", FigureText(f.Skewness, kRussianPoint));
  figure("эксцесс", FigureText(f.Kurtosis, kRussianPoint), true);
  text += kIndent;
  figure("альфа Кронбаха", Percent(f.Alpha));
  figure("доля ошибки", Percent(f.ErrorRatio));
  figure("стандартная ошибка", Percent(f.StandardError), true);
  return text;
}

}  // namespace

const char* const kItemQuestionHeader[kItemQuestionColumns] = {
    "test",         "question",       "shown",      "facility", "sd",
    "random_guess", "discrimination", "efficiency", "chosen"};
const char* const kItemTestHeader[kItemTestColumns] = {
    "test", "runs", "mean", "sd", "skewness", "kurtosis", "alpha", "error_ratio", "standard_error"};

// True from "shown" to "efficiency". FormatItemsCsv writes these columns without CsvField, so the
// range must move along with any change to kItemQuestionHeader.
bool ItemQuestionNumberColumn(int column) { return column >= 2 && column <= 7; }

// The cells must follow the order of kItemQuestionHeader and match its length, because the CSV
// writer reads them by index up to kItemQuestionColumns.
std::vector<std::string> ItemQuestionCells(const TTestItems& test, const TQuestionFigures& question,
                                           char point) {
  return {ShownText(test.Test),
          ShownText(question.Question),
          std::to_string(question.Shown),
          FigureText(question.Facility, point),
          FigureText(question.Sd, point),
          FigureText(question.RandomGuess, point),
          FigureText(question.Discrimination, point),
          FigureText(question.Efficiency, point),
          ChosenText(question)};
}

// Bound to kItemTestHeader by position. The title must stay first and be the only text, as
// FormatItemsCsv treats every later column as a number.
std::vector<std::string> ItemTestCells(const TTestItems& test, char point) {
  const TTestFigures& f = test.Figures;
  return {ShownText(test.Test),
          std::to_string(f.Runs),
          FigureText(f.Mean, point),
          FigureText(f.Sd, point),
          FigureText(f.Skewness, point),
          FigureText(f.Kurtosis, point),
          FigureText(f.Alpha, point),
          FigureText(f.ErrorRatio, point),
          FigureText(f.StandardError, point)};
}

void WriteItemsTable(const std::vector<TTestItems>& tests, std::ostream& out) {
  if (tests.empty()) {
    out << "Нет законченных прохождений: статистике вопросов не из чего складываться.\n";
    return;
  }
  for (size_t t = 0; t < tests.size(); ++t) {
    const TTestItems& test = tests[t];
    // A blank line parts a test from the one before it; the first test has none above it.
    std::string text = (t == 0 ? "" : "\n") + TestHeading(test) + "\n";
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(std::begin(kTableHeader), std::end(kTableHeader));
    for (size_t i = 0; i < test.Questions.size(); ++i) {
      const TQuestionFigures& q = test.Questions[i];
      // Cut after ShownText, so the limit applies to the text as it is displayed.
      rows.push_back({std::to_string(i + 1), CutText(ShownText(q.Question), kQuestionLetters),
                      std::to_string(q.Shown), Percent(q.Facility), Percent(q.Sd),
                      Percent(q.RandomGuess), Percent(q.Discrimination), Percent(q.Efficiency)});
    }
    size_t widths[kTableColumns] = {};
    for (const auto& row : rows) {
      // Widths are taken with LetterCount and not size(), which counts bytes: a Cyrillic letter
      // takes two in UTF-8, and the columns would drift apart.
      for (int c = 0; c < kTableColumns; ++c) widths[c] = std::max(widths[c], LetterCount(row[c]));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      for (int c = 0; c < kTableColumns; ++c) {
        text += rows[r][c];
        // The last column is not padded. In the others the shortfall cannot go below zero, since
        // the width is the largest count in that column, header included.
        if (c + 1 < kTableColumns)
          text.append(widths[c] - LetterCount(rows[r][c]) + kColumnGap, ' ');
      }
      // No blanks at a line's end.
      text.erase(text.find_last_not_of(' ') + 1);
      text += '\n';
      // Row 0 is the header and has no question; after it, row r belongs to Questions[r - 1].
      if (r == 0) continue;
      const TQuestionFigures& q = test.Questions[r - 1];
      text += std::string(kIndent) + "ответы: " + ChosenText(q) + "\n";
      for (const std::string& flag : QuestionFlags(q)) {
        text += std::string(kIndent) + "! " + ShownText(flag) + "\n";
      }
    }
    out << text;
  }
}

std::string FormatItemsCsv(const std::vector<TTestItems>& tests) {
  std::string out = kUtf8Bom;
  // Writes one row. The number callback picks the columns that skip CsvField; header rows pass
  // none, so each of their cells goes through it.
  const auto line = [&out](const auto& cells, int columns, bool number(int)) {
    for (int c = 0; c < columns; ++c) {
      if (c > 0) out += kItemsCsvSeparator;
      // A negative figure is a number, not a formula to guard against.
      out += number(c) ? std::string(cells[c]) : CsvField(cells[c], kItemsCsvSeparator);
    }
    out += "\r\n";
  };
  const auto none = [](int) { return false; };
  line(kItemQuestionHeader, kItemQuestionColumns, none);
  for (const TTestItems& test : tests) {
    for (const TQuestionFigures& q : test.Questions) {
      // With kFilePoint a figure holds no comma, so writing it without CsvField cannot split it
      // into two fields.
      line(ItemQuestionCells(test, q, kFilePoint), kItemQuestionColumns, ItemQuestionNumberColumn);
    }
  }
  out += "\r\n";
  line(kItemTestHeader, kItemTestColumns, none);
  for (const TTestItems& test : tests) {
    line(ItemTestCells(test, kFilePoint), kItemTestColumns, [](int c) { return c > 0; });
  }
  return out;
}
