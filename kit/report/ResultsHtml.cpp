// SPDX-License-Identifier: GPL-3.0-or-later
// The report as one HTML page with inline SVG charts: nothing is fetched.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "kit/report/FigureText.h"
#include "kit/report/ItemFlags.h"
#include "kit/report/Report.h"
#include "kit/report/ShownText.h"

namespace {

constexpr char kTitle[] = "Результаты тестов";
// The class names here are the hooks of the builders below: n for number cells, warning for a
// state cell or heading line with a warning, flagged for a question row with remarks. A name
// changed here must change there too. The cap on cell width together with overflow-wrap breaks one
// long word typed without blanks, so it cannot stretch the table.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin:1em 0}"
    "th,td{border:1px solid #999;padding:.2em .6em;text-align:left}"
    "td{max-width:24em;overflow-wrap:anywhere}"
    "td.n{text-align:right;white-space:nowrap}h2{margin-top:1.5em}"
    ".wrong td{border-color:#ccc}.made{color:#555}.warning{color:#b71c1c}"
    ".flagged td{background:#fff3e0}";

// The grade chart: one bar a grade, 5 to 2.
constexpr int kGradeBarWidth = 60;
constexpr int kGradeBarGap = 20;
constexpr int kGradeChartHeight = 160;
// Counted twice in the chart's height: one strip above the bars for the counts and one below for
// the grades, so 160 + 2 * 20 = 200.
constexpr int kGradeLabelHeight = 20;
// Indexed by 5 minus the grade, as the counts in GradeChart are: the first colour is for a 5, the
// last for a 2.
const char* const kGradeColours[4] = {"#2e7d32", "#7cb342", "#f9a825", "#c62828"};

// The question chart: for each question a line of its label (its text cut to fit) and,
// below it, the bar, whose length is its share of right answers. The label has the whole
// width of its line, so no text, however wide its letters, reaches the bar.
constexpr size_t kQuestionLabelLetters = 40;
constexpr int kQuestionFontSize = 14;
constexpr int kQuestionLabelHeight = 18;  // the label's line, its text on the baseline
constexpr int kQuestionLabelBaseline = 14;
constexpr int kQuestionBarLeft = 0;
constexpr int kQuestionBarHeight = 14;
constexpr int kQuestionBarLength = 400;
constexpr int kQuestionRowGap = 8;
// 18 + 14 + 8 = 40, the step from one question to the next; the label's line and the bar are
// placed from the top of that step.
constexpr int kQuestionRowHeight = kQuestionLabelHeight + kQuestionBarHeight + kQuestionRowGap;
// Wide enough for a label of kQuestionLabelLetters wide letters with its number and share.
constexpr int kQuestionChartWidth = 760;
constexpr char kRightColour[] = "#43a047";
constexpr char kWrongColour[] = "#e57373";

// Makes a text fit for element content and for quoted attributes. It goes byte by byte, which
// leaves Cyrillic whole, since UTF-8 uses no ASCII bytes inside a longer letter. Apply it once and
// last: a second pass would turn "&lt;" into "&amp;lt;", and the page would show the entity
// instead of the sign.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Keeps the order of the rows as given. The row's texts went through ShownText in MakeRow, so only
// the escaping is left to do here. CorrectText and GradeText go in unescaped because they yield
// only digits, a fixed word or a dash; StateText is escaped because it may carry an unknown status
// as it stands, and the warning.
std::string ClassTable(const std::vector<TReportRow>& rows) {
  std::string out =
      "<table id=\"results\"><thead><tr><th>Ученик</th><th>Класс</th><th>Тест</th>"
      "<th>Дата</th><th>Верно</th><th>Процент</th><th>Оценка</th><th>Состояние</th></tr>"
      "</thead><tbody>\n";
  for (const TReportRow& row : rows) {
    out += "<tr><td>" + Escape(row.Pupil) + "</td><td>" + Escape(row.Class) + "</td><td>" +
           Escape(row.Test) + "</td><td>" + Escape(row.Date) + "</td><td class=\"n\">" +
           CorrectText(row) + "</td><td class=\"n\">" + std::to_string(row.Percent) +
           "%</td><td class=\"n\">" + GradeText(row) + "</td><td" +
           (row.Warning.empty() ? "" : " class=\"warning\"") + ">" + Escape(StateText(row)) +
           "</td></tr>\n";
  }
  return out + "</tbody></table>\n";
}

std::string GradeChart(const std::vector<TReportRow>& rows) {
  int counts[4] = {};
  for (const TReportRow& row : rows) {
    // Slot 0 counts the fives and slot 3 the twos. A run that was not finished has grade 0 and is
    // left out, so the bars may add up to less than the number of rows.
    if (row.Grade >= 2 && row.Grade <= 5) ++counts[5 - row.Grade];
  }
  // At least 1, so that a page without a single graded run divides by 1 below and draws four bars
  // of no height.
  const int most = std::max(1, *std::max_element(std::begin(counts), std::end(counts)));
  const int width = 4 * (kGradeBarWidth + kGradeBarGap);
  const int height = kGradeChartHeight + 2 * kGradeLabelHeight;
  std::string out = "<svg id=\"grades\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) +
                    "\" role=\"img\" aria-label=\"Распределение оценок\">\n";
  for (int i = 0; i < 4; ++i) {
    // Scaled to the largest count, not to the number of runs: with counts 8 and 4 the bars are 160
    // and 80 high. Multiplying before dividing, in 64 bits, keeps the fraction from being lost and
    // the product from overflowing.
    const int barHeight = static_cast<int>(int64_t{counts[i]} * kGradeChartHeight / most);
    const int x = i * (kGradeBarWidth + kGradeBarGap);
    // SVG counts y downwards, so a bar hangs from its top: all bars end at 20 + 160 = 180, and an
    // empty one has its top there.
    const int top = kGradeLabelHeight + kGradeChartHeight - barHeight;
    out += "<rect class=\"grade\" data-grade=\"" + std::to_string(5 - i) + "\" data-count=\"" +
           std::to_string(counts[i]) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(top) + "\" width=\"" + std::to_string(kGradeBarWidth) + "\" height=\"" +
           std::to_string(barHeight) + "\" fill=\"" + kGradeColours[i] + "\"/>\n";
    // Four units above the bar. The tallest bar starts at 20, so its count stands at 16, inside
    // the upper strip.
    out += "<text x=\"" + std::to_string(x + kGradeBarWidth / 2) + "\" y=\"" +
           std::to_string(top - 4) + "\" text-anchor=\"middle\">" + std::to_string(counts[i]) +
           "</text>\n";
    out += "<text x=\"" + std::to_string(x + kGradeBarWidth / 2) + "\" y=\"" +
           std::to_string(height - 4) + "\" text-anchor=\"middle\">«" + std::to_string(5 - i) +
           "»</text>\n";
  }
  return out + "</svg>\n";
}

// Draws the questions in the order given and numbers them from 1, as QuestionTable does; the two
// numberings agree only while both get the same list.
std::string QuestionChart(const std::vector<TQuestionStats>& questions) {
  // One row's height at least, so that the picture keeps a height when there are no questions.
  const int height = std::max<int>(1, static_cast<int>(questions.size())) * kQuestionRowHeight;
  std::string out = "<svg id=\"questions\" width=\"" + std::to_string(kQuestionChartWidth) +
                    "\" height=\"" + std::to_string(height) + "\" font-size=\"" +
                    std::to_string(kQuestionFontSize) +
                    "\" role=\"img\" aria-label=\"Доля верных ответов по вопросам\">\n";
  for (size_t i = 0; i < questions.size(); ++i) {
    const TQuestionStats& q = questions[i];
    // Multiplied wide: a journal's counts may come near the largest int.
    const int64_t percent = int64_t{q.Right} * 100 / q.Asked;
    const int64_t right = int64_t{q.Right} * kQuestionBarLength / q.Asked;
    const int y = static_cast<int>(i) * kQuestionRowHeight;
    const int barTop = y + kQuestionLabelHeight;
    // The whole question, which browsers show as a tooltip, since the label below may be cut.
    out += "<g><title>" + Escape(q.Question) + "</title>";
    // Cut first and escaped after: the other way round the cut could fall inside an entity such as
    // "&quot;" and the limit would count its letters.
    out += "<text x=\"0\" y=\"" + std::to_string(y + kQuestionLabelBaseline) + "\">" +
           std::to_string(i + 1) + ". " + Escape(CutText(q.Question, kQuestionLabelLetters)) +
           " — " + std::to_string(percent) + "%</text>";
    out += "<rect class=\"right\" x=\"" + std::to_string(kQuestionBarLeft) + "\" y=\"" +
           std::to_string(barTop) + "\" width=\"" + std::to_string(right) + "\" height=\"" +
           std::to_string(kQuestionBarHeight) + "\" fill=\"" + kRightColour + "\"/>";
    // Takes what the right part leaves rather than a share of its own, so the two always fill 400
    // without a gap: for 2 of 3 they are 266 and 134.
    out += "<rect class=\"wrong\" x=\"" + std::to_string(kQuestionBarLeft + right) + "\" y=\"" +
           std::to_string(barTop) + "\" width=\"" + std::to_string(kQuestionBarLength - right) +
           "\" height=\"" + std::to_string(kQuestionBarHeight) + "\" fill=\"" + kWrongColour +
           "\"/></g>\n";
  }
  return out + "</svg>\n";
}

std::string QuestionTable(const std::vector<TQuestionStats>& questions) {
  std::string out =
      "<table id=\"question-table\"><thead><tr><th>№</th><th>Тест</th><th>Вопрос</th>"
      "<th>Верный ответ</th><th>Верно</th><th>Неверные ответы (сколько раз выбраны)</th></tr>"
      "</thead><tbody>\n";
  for (size_t i = 0; i < questions.size(); ++i) {
    const TQuestionStats& q = questions[i];
    // Copied out of the map, which is ordered by answer, to be ordered by count. The stable sort
    // keeps the map's order among equal counts: 12 once, 14 three times and 16 once come out as
    // 14, 12, 16.
    std::vector<std::pair<std::string, int>> wrong(q.WrongChosen.begin(), q.WrongChosen.end());
    std::stable_sort(wrong.begin(), wrong.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string wrongList;
    for (const auto& [chosen, count] : wrong) {
      wrongList += "<li>" + Escape(chosen) + " — " + std::to_string(count) + "</li>";
    }
    out += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" + Escape(q.Test) +
           "</td><td>" + Escape(q.Question) + "</td><td>" + Escape(q.CorrectAnswer) +
           "</td><td class=\"n\">" + std::to_string(q.Right) + " из " + std::to_string(q.Asked) +
           " (" + std::to_string(int64_t{q.Right} * 100 / q.Asked) + "%)</td><td class=\"wrong\">" +
           (wrongList.empty() ? "" : "<ul>" + wrongList + "</ul>") + "</td></tr>\n";
  }
  return out + "</tbody></table>\n";
}

// A figure of the item statistics as the page shows it: the Russian decimal comma, an
// empty cell for a figure that is undefined.
std::string FigureCell(const std::optional<double>& figure) {
  return "<td class=\"n\">" + FigureText(figure, kRussianPoint) + "</td>";
}

// The item statistics: for each test its figures, then its questions from the hardest,
// with the answers chosen and what stands out.
std::string ItemsSection(const std::vector<TTestItems>& tests) {
  std::string out =
      "<h2>Статистика вопросов</h2>\n<p>Только законченные тесты; числа — в процентах, "
      "кроме асимметрии и эксцесса.</p>\n";
  // The heading and its note stay, so a reader sees that the statistics were asked for but had no
  // finished run to work on.
  if (tests.empty()) return out + "<p id=\"items-none\">Законченных тестов нет.</p>\n";
  for (const TTestItems& test : tests) {
    const TTestFigures& f = test.Figures;
    // The texts of the items pass through ShownText here, before Escape; those of the rows and of
    // the question counts did so when MakeRow and TQuestionCounter::Add stored them.
    out += "<h3>" + Escape(ShownText(test.Test)) + "</h3>\n";
    out +=
        "<table class=\"item-test\"><thead><tr><th>Прохождений</th><th>Среднее</th>"
        "<th>Стандартное отклонение</th><th>Асимметрия</th><th>Эксцесс</th>"
        "<th>Альфа Кронбаха</th><th>Доля ошибки</th><th>Стандартная ошибка</th></tr></thead>"
        "<tbody><tr><td class=\"n\">" +
        std::to_string(f.Runs) + "</td>" + FigureCell(f.Mean) + FigureCell(f.Sd) +
        FigureCell(f.Skewness) + FigureCell(f.Kurtosis) + FigureCell(f.Alpha) +
        FigureCell(f.ErrorRatio) + FigureCell(f.StandardError) + "</tr></tbody></table>\n";
    out +=
        "<table class=\"item-questions\"><thead><tr><th>№</th><th>Вопрос</th>"
        "<th>Верный ответ</th><th>Показан</th><th>Лёгкость</th><th>Разброс</th>"
        "<th>Угадать</th><th>Различение</th><th>Эффективность</th>"
        "<th>Выбраны (сколько раз)</th><th>Замечания</th></tr></thead><tbody>\n";
    for (size_t i = 0; i < test.Questions.size(); ++i) {
      const TQuestionFigures& q = test.Questions[i];
      std::string chosen;
      for (const auto& [answer, count] : q.Chosen) {
        chosen += "<li>" + Escape(ShownText(answer)) + " — " + std::to_string(count) + "</li>";
      }
      // Worked out once and used twice: whether there is any text decides the row's highlight, and
      // the text itself fills the last cell.
      const std::string flags = FlagsText(q);
      // The std::string is needed because both choices are plain character pointers, which +
      // cannot join. The numbers start again at 1 in each test, so they are not those of the
      // question chart, which runs through all tests.
      out += std::string(flags.empty() ? "<tr>" : "<tr class=\"flagged\">") + "<td class=\"n\">" +
             std::to_string(i + 1) + "</td><td>" + Escape(ShownText(q.Question)) + "</td><td>" +
             Escape(ShownText(q.CorrectAnswer)) + "</td><td class=\"n\">" +
             std::to_string(q.Shown) + "</td>" + FigureCell(q.Facility) + FigureCell(q.Sd) +
             FigureCell(q.RandomGuess) + FigureCell(q.Discrimination) + FigureCell(q.Efficiency) +
             "<td><ul>" + chosen + "</ul></td><td>" + Escape(ShownText(flags)) + "</td></tr>\n";
    }
    out += "</tbody></table>\n";
  }
  return out;
}

// "класс 7Б, тест «дроби», с 01.09.2024", or that every record is shown.
std::string FilterText(const TRecordFilter& filter) {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (!filter.Class.empty()) add("класс " + ShownText(filter.Class));
  if (!filter.Test.empty()) add("тест «" + ShownText(filter.Test) + "»");
  if (!filter.Since.empty()) {
    const std::string& d = filter.Since;
    // Counts on the "YYYY-MM-DD" that ParseDate returns: "2024-09-01" becomes "01.09.2024". With a
    // text shorter than 8 characters, substr would throw.
    add("с " + d.substr(8, 2) + "." + d.substr(5, 2) + "." + d.substr(0, 4));
  }
  return text.empty() ? "все записи журнала" : text;
}

std::string Heading(const TReportHeading& heading) {
  char made[32] = {};
  std::tm local{};
  // Fills the caller's own struct rather than a shared one, as localtime would. The time shown is
  // that of the machine's time zone.
  localtime_r(&heading.Made, &local);
  std::strftime(made, sizeof made, "%d.%m.%Y %H:%M", &local);
  const TGradeScale& s = heading.Scale;
  const std::string selection =
      heading.Selection.empty() ? FilterText(heading.Filter) : heading.Selection;
  std::string out = "<p class=\"made\" id=\"made\">Отбор: " + Escape(selection) +
                    ". Шкала: «5» от " + std::to_string(s.Five) + "%, «4» от " +
                    std::to_string(s.Four) + "%, «3» от " + std::to_string(s.Three) +
                    "%. Составлено " + made + ".</p>\n";
  if (!heading.FolderWarning.empty()) {
    out += "<p class=\"warning\">ВНИМАНИЕ: " + Escape(heading.FolderWarning) + "</p>\n";
  }
  return out;
}

}  // namespace

void TQuestionCounter::Add(const TJournalRecord& record) {
  for (const TJournalAnswer& answer : record.Answers) {
    // The key is the record's raw test and question, so the same question in two tests is counted
    // apart. The first use makes an entry with all counts at 0. The run's status is not looked at:
    // answers of unfinished runs count here, though the grade chart leaves such runs out.
    TQuestionStats& stats = byQuestion_[{record.Test, answer.Question}];
    // True only for a new entry, as Asked is raised right below. The shown texts, the correct
    // answer among them, therefore come from the first record that has the question.
    if (stats.Asked == 0) {
      stats.Test = ShownText(record.Test);
      stats.Question = ShownText(answer.Question);
      stats.CorrectAnswer = ShownText(answer.CorrectAnswer);
    }
    ++stats.Asked;
    if (answer.Right) {
      ++stats.Right;
    } else {
      // Counted by the shown text, so wrong answers that ShownText makes alike share one count.
      ++stats.WrongChosen[ShownText(answer.Chosen)];
    }
  }
}

// Works on copies, so the counter can go on taking records afterwards. The map hands the entries
// over by test, then question, and the stable sort keeps that order among equal shares.
std::vector<TQuestionStats> TQuestionCounter::Hardest() const {
  std::vector<TQuestionStats> list;
  list.reserve(byQuestion_.size());
  for (const auto& [key, stats] : byQuestion_) list.push_back(stats);
  // The hardest first: the smallest share of right answers (compared without division).
  std::stable_sort(list.begin(), list.end(), [](const TQuestionStats& a, const TQuestionStats& b) {
    // Cross-multiplied in 64 bits, which is exact where a rounded percent would make near shares
    // equal. For 1 of 3 against 2 of 5 it compares 1 * 5 with 2 * 3; 5 is less than 6, so the
    // first is the harder.
    return int64_t{a.Right} * b.Asked < int64_t{b.Right} * a.Asked;
  });
  return list;
}

// The pointers must not be null and are needed only during the call: the result holds its own
// strings.
std::vector<TQuestionStats> QuestionStats(const std::vector<const TJournalRecord*>& records) {
  TQuestionCounter counter;
  for (const TJournalRecord* record : records) counter.Add(*record);
  return counter.Hardest();
}

// Only lays out what it is given: it neither filters nor sorts, so the rows should come ordered
// and the questions hardest first, as the heading over them says. The parts do not depend on each
// other, except that the question chart and table share one list.
std::string FormatHtml(const std::vector<TReportRow>& rows,
                       const std::vector<TQuestionStats>& questions, const TReportHeading& heading,
                       const std::vector<TTestItems>* items) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">";
  out += "<title>" + std::string(kTitle) + "</title><style>" + kStyle + "</style></head><body>\n";
  out += "<h1>" + std::string(kTitle) + "</h1>\n" + Heading(heading);
  out += "<h2>Ученики</h2>\n" + ClassTable(rows);
  out += "<h2>Оценки</h2>\n<p>Только законченные тесты.</p>\n" + GradeChart(rows);
  out += "<h2>Вопросы, от самого трудного</h2>\n<p>Доля верных ответов.</p>\n" +
         QuestionChart(questions) + QuestionTable(questions);
  // A null pointer leaves the section out altogether, while an empty list gives its heading and
  // the line that there are no finished tests.
  if (items) out += ItemsSection(*items);
  out += "</body></html>\n";
  return out;
}
