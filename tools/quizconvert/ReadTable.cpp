// SPDX-License-Identifier: GPL-3.0-or-later
// A table of questions, one a row, as a spreadsheet saves it as CSV or TSV:
//
//   row    := field (SEP field)* line-end          SEP is a tab, ';' or ','
//   field  := plain-text | '"' (text | '""')* '"'  a quoted field may hold SEP,
//                                                  '"' doubled and line breaks
//
// The first field is the question, the second the right answer, the rest the wrong
// ones; empty fields are skipped (a spreadsheet pads short rows). The separator is
// the one that splits the first rows into three fields or more most often (a tab,
// then ';', then ','). A first row shaped as a header is skipped: every field a short
// name (no question mark, no full stop), two or more of them words columns are named
// by ("Вопрос", "answer", "optionA") or the answers' names one series ("Ответ 1",
// "Ответ 2"; "B", "C").
#include <QString>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tools/quizconvert/PlainText.h"
#include "tools/quizconvert/Readers.h"

namespace {

constexpr std::array<char, 3> kSeparators = {'\t', ';', ','};
// Enough rows to tell the separator.
constexpr int kSampleRows = 20;

struct TField {
  std::string Text;
  int Line = 0;
};

struct TRow {
  std::vector<TField> Fields;
  int Line = 0;
};

// Reads rows one at a time, quotes and line breaks inside quotes as a spreadsheet
// writes them.
class TRowReader {
 public:
  TRowReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

  bool Next(TRow* row) {
    if (at_ >= text_.size()) return false;
    row->Fields.clear();
    row->Line = line_;
    TField field{{}, line_};
    bool quoted = false;
    for (;;) {
      if (at_ >= text_.size()) {
        row->Fields.push_back(std::move(field));
        return true;
      }
      const char c = text_[at_++];
      if (quoted) {
        if (c == '"' && at_ < text_.size() && text_[at_] == '"') {
          field.Text.push_back('"');
          ++at_;
        } else if (c == '"') {
          quoted = false;
        } else {
          if (c == '\n') ++line_;
          field.Text.push_back(c);
        }
        continue;
      }
      if (c == '"' && Trimmed(field.Text).empty()) {
        field.Text.clear();
        quoted = true;
      } else if (c == separator_) {
        row->Fields.push_back(std::move(field));
        field = {{}, line_};
      } else if (c == '\n') {
        ++line_;
        row->Fields.push_back(std::move(field));
        return true;
      } else if (c != '\r') {
        field.Text.push_back(c);
      }
    }
  }

 private:
  std::string_view text_;
  char separator_;
  size_t at_ = 0;
  int line_ = 1;
};

size_t FilledFields(const TRow& row) {
  size_t filled = 0;
  for (const TField& field : row.Fields) filled += Trimmed(field.Text).empty() ? 0 : 1;
  return filled;
}

char DetectSeparator(std::string_view text) {
  char best = kSeparators[0];
  int bestRows = -1;
  for (const char separator : kSeparators) {
    TRowReader reader(text, separator);
    TRow row;
    int rows = 0;
    for (int n = 0; n < kSampleRows && reader.Next(&row);) {
      if (FilledFields(row) == 0) continue;
      ++n;
      rows += FilledFields(row) >= 3 ? 1 : 0;
    }
    if (rows > bestRows) best = separator, bestRows = rows;
  }
  return best;
}

// Words columns are named by, in small letters; a name holding one is a column's.
constexpr std::string_view kColumnWords[] = {
    "вопрос",    "ответ",    "вариант",    "правильн", "неправильн", "неверн",  "верн",
    "текст",     "question", "answer",     "option",   "choice",     "correct", "wrong",
    "incorrect", "right",    "distractor", "text",     "key"};
// A column's name is short; a question or an answer may be too, but a name has no
// question mark or full stop at its end.
constexpr int kNameLetters = 40;

// A field's text in small letters, through Qt: Russian letters too.
QString Small(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
}

bool IsColumnName(const QString& name) {
  return !name.isEmpty() && name.size() <= kNameLetters && !name.endsWith(u'?') &&
         !name.endsWith(u'.');
}

bool HasColumnWord(const QString& name) {
  for (const std::string_view word : kColumnWords) {
    if (name.contains(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())))) {
      return true;
    }
  }
  return false;
}

// Whether the answers' names are one series: one stem, each its own last letter or
// number ("optionA", "optionB"; "Ответ 1", "Ответ 2"; "B", "C"). Letters alone are a
// series of names only after a column's name: they may be a question's answers too.
bool IsSeries(const std::vector<QString>& names, bool named) {
  if (names.size() < 3 || (names[1].size() == 1 && !named)) return false;
  const QString stem = names[1].chopped(1);
  for (size_t k = 1; k < names.size(); ++k) {
    if (names[k].chopped(1) != stem || !names[k].back().isLetterOrNumber()) return false;
    if (k > 1 && names[k].back() == names[k - 1].back()) return false;
  }
  return true;
}

bool IsHeader(const TRow& row) {
  std::vector<QString> names;
  for (const TField& field : row.Fields) {
    const std::string_view text = Trimmed(field.Text);
    if (text.empty()) continue;
    names.push_back(Small(text));
    if (!IsColumnName(names.back())) return false;
  }
  if (names.size() < 2) return false;
  const auto named = std::count_if(names.begin(), names.end(), HasColumnWord);
  return named >= 2 || IsSeries(names, named == 1);
}

}  // namespace

void ReadTable(std::string_view text, TConversion* conversion) {
  TRowReader reader(text, DetectSeparator(text));
  TRow row;
  bool first = true;
  while (reader.Next(&row)) {
    if (FilledFields(row) == 0) continue;
    if (first && IsHeader(row)) {
      first = false;
      conversion->Report(row.Line, TLevel::Note, "первая строка — заголовки столбцов: пропущена");
      continue;
    }
    first = false;
    TSourceQuestion question;
    question.Line = row.Line;
    question.Text = PlainText(row.Fields[0].Text, TTextFormat::Plain, nullptr);
    for (size_t k = 1; k < row.Fields.size(); ++k) {
      std::string answer = PlainText(row.Fields[k].Text, TTextFormat::Plain, nullptr);
      if (answer.empty()) continue;
      // The second column is the right answer; when it is empty there is none.
      const double weight = k == 1 ? 100 : 0;
      question.Answers.push_back({std::move(answer), weight, row.Fields[k].Line});
    }
    if (row.Fields.size() < 2 || FilledFields(row) < 2) {
      conversion->Lose(row.Line, question.Text,
                       "в строке нет ответов (вопрос; правильный ответ; другие ответы) — "
                       "вопрос не перенесён");
      continue;
    }
    conversion->Add(std::move(question));
  }
}
