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
// then ';', then ','). A first row that names its columns (just "Вопрос" or "Question"
// first, with "ответ" or "answer" second) is a header and is skipped.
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

bool IsHeader(const TRow& row) {
  if (row.Fields.size() < 2) return false;
  const std::string_view first = Trimmed(row.Fields[0].Text);
  const std::string_view second = Trimmed(row.Fields[1].Text);
  constexpr std::string_view kQuestionWords[] = {"Вопрос",  "вопрос",   "ВОПРОС",   "Вопросы",
                                                 "вопросы", "Question", "question", "QUESTION"};
  constexpr std::string_view kAnswerWords[] = {"Ответ",  "ответ",  "ОТВЕТ",
                                               "Answer", "answer", "ANSWER"};
  bool question = false;
  for (const std::string_view word : kQuestionWords) question |= first == word;
  bool answer = false;
  for (const std::string_view word : kAnswerWords)
    answer |= second.find(word) != std::string_view::npos;
  return question && answer;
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
