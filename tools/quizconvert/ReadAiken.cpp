// SPDX-License-Identifier: GPL-3.0-or-later
// The Aiken format, one question after another:
//
//   question   := text-line+ answer-line+ answer-key blank-line*
//   answer-line := LETTER ("." | ")") [" "] text        LETTER is A to Z
//   answer-key := "ANSWER:" " "* LETTER [any]
//
// The question is meant to stand on one line; lines before the first answer are
// taken together. Texts are plain. As Moodle reads it, the space after an answer's
// letter may be missing ("A)text") and the key's letter may have more after it
// ("ANSWER: B)").
#include <string>
#include <vector>

#include "tools/quizconvert/PlainText.h"
#include "tools/quizconvert/Readers.h"

namespace {

constexpr std::string_view kAnswerKey = "ANSWER:";

// The letter of an answer line ("B. text", "B) text" or "B)text"), or 0.
char AnswerLetter(std::string_view line) {
  if (line.size() < 3 || line[0] < 'A' || line[0] > 'Z') return 0;
  if (line[1] != '.' && line[1] != ')') return 0;
  return line[0];
}

// Gathers one question's lines until its answer key.
struct TAikenQuestion {
  int Line = 0;
  std::string Text;
  std::vector<std::pair<char, TSourceAnswer>> Answers;

  bool Empty() const { return Line == 0; }
};

// Reads the lines of one file in order. Owns the question being gathered.
class TAikenReader {
 public:
  explicit TAikenReader(TConversion* conversion) : conversion_(conversion) {}

  void ReadLine(std::string_view line, int number) {
    if (line.empty()) return;
    if (line.starts_with(kAnswerKey))
      return ReadKey(Trimmed(line.substr(kAnswerKey.size())), number);
    if (const char letter = AnswerLetter(line); letter != 0 && !question_.Empty()) {
      question_.Answers.push_back(
          {letter, {PlainText(line.substr(2), TTextFormat::Plain, nullptr), 0, number}});
      return;
    }
    if (!question_.Answers.empty()) {
      // A new question begins before the last one had its key.
      Drop("нет строки ANSWER с буквой правильного ответа — вопрос не перенесён");
    }
    if (question_.Empty()) question_.Line = number;
    question_.Text.append(question_.Text.empty() ? "" : "\n").append(line);
  }

  void Finish() {
    if (!question_.Answers.empty()) {
      Drop("нет строки ANSWER с буквой правильного ответа — вопрос не перенесён");
    } else {
      Drop("после вопроса нет ни ответов, ни строки ANSWER — вопрос не перенесён");
    }
  }

 private:
  void Drop(const std::string& why) {
    if (question_.Empty()) return;
    conversion_->Lose(question_.Line, PlainText(question_.Text, TTextFormat::Plain, nullptr), why);
    question_ = {};
  }

  void ReadKey(std::string_view key, int number) {
    if (question_.Empty()) {
      conversion_->Lose(number, "", "строка ответа ANSWER без вопроса пропущена");
      return;
    }
    if (question_.Answers.empty()) {
      return Drop("нет вариантов ответа (строк «A. …») — вопрос не перенесён");
    }
    TSourceQuestion source;
    source.Line = question_.Line;
    source.Text = PlainText(question_.Text, TTextFormat::Plain, nullptr);
    bool found = false;
    for (auto& [letter, answer] : question_.Answers) {
      answer.Weight = !key.empty() && key[0] == letter ? 100 : 0;
      found |= answer.Weight > 0;
      source.Answers.push_back(std::move(answer));
    }
    if (!found) {
      question_.Answers.clear();
      return Drop("в строке ANSWER нет буквы одного из ответов (" + std::string(key) +
                  ") — вопрос не перенесён");
    }
    conversion_->Add(std::move(source));
    question_ = {};
  }

  TConversion* conversion_;
  TAikenQuestion question_;
};

}  // namespace

void ReadAiken(std::string_view text, TConversion* conversion) {
  TAikenReader reader(conversion);
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    reader.ReadLine(Trimmed(text.substr(start, end - start)), ++number);
    start = end + 1;
  }
  reader.Finish();
}
