// SPDX-License-Identifier: GPL-3.0-or-later
// The Aiken format, one question after another:
//
//   question   := text-line+ answer-line+ answer-key blank-line*
//   answer-line := LETTER ("." | ")") " " text          LETTER is A to Z
//   answer-key := "ANSWER:" " "* LETTER
//
// The question is meant to stand on one line; lines before the first answer are
// taken together. Texts are plain.
#include <string>
#include <vector>

#include "tools/quizconvert/PlainText.h"
#include "tools/quizconvert/Readers.h"

namespace {

constexpr std::string_view kAnswerKey = "ANSWER:";

// The letter of an answer line ("B. text" or "B) text"), or 0.
char AnswerLetter(std::string_view line) {
  if (line.size() < 3 || line[0] < 'A' || line[0] > 'Z') return 0;
  if (line[1] != '.' && line[1] != ')') return 0;
  return line[2] == ' ' || line[2] == '\t' ? line[0] : 0;
}

// Gathers one question's lines until its answer key.
struct TAikenQuestion {
  int Line = 0;
  std::string Text;
  std::vector<std::pair<char, TSourceAnswer>> Answers;

  bool Empty() const { return Line == 0; }
};

}  // namespace

void ReadAiken(std::string_view text, TConversion* conversion) {
  TAikenQuestion question;
  const auto drop = [&](const char* why) {
    if (question.Empty()) return;
    conversion->Lose(question.Line, PlainText(question.Text, TTextFormat::Plain, nullptr), why);
    question = {};
  };
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty()) continue;
    if (line.starts_with(kAnswerKey)) {
      const std::string_view key = Trimmed(line.substr(kAnswerKey.size()));
      if (question.Empty()) {
        conversion->Lose(lineNumber, "", "строка ответа ANSWER без вопроса пропущена");
        continue;
      }
      if (question.Answers.empty()) {
        drop("нет вариантов ответа (строк «A. …») — вопрос не перенесён");
        continue;
      }
      bool found = false;
      TSourceQuestion source;
      source.Line = question.Line;
      source.Text = PlainText(question.Text, TTextFormat::Plain, nullptr);
      for (auto& [letter, answer] : question.Answers) {
        answer.Weight = key.size() == 1 && key[0] == letter ? 100 : 0;
        found |= answer.Weight > 0;
        source.Answers.push_back(std::move(answer));
      }
      if (!found) {
        question.Answers.clear();
        drop(("в строке ANSWER нет буквы одного из ответов (" + std::string(key) +
              ") — вопрос не перенесён")
                 .c_str());
        continue;
      }
      conversion->Add(std::move(source));
      question = {};
      continue;
    }
    if (const char letter = AnswerLetter(line); letter != 0 && !question.Empty()) {
      question.Answers.push_back(
          {letter, {PlainText(line.substr(3), TTextFormat::Plain, nullptr), 0, lineNumber}});
      continue;
    }
    if (!question.Answers.empty()) {
      // A new question begins before the last one had its key.
      drop("нет строки ANSWER с буквой правильного ответа — вопрос не перенесён");
    }
    if (question.Empty()) question.Line = lineNumber;
    question.Text.append(question.Text.empty() ? "" : "\n").append(line);
  }
  if (!question.Answers.empty()) {
    drop("нет строки ANSWER с буквой правильного ответа — вопрос не перенесён");
  } else {
    drop("после вопроса нет ни ответов, ни строки ANSWER — вопрос не перенесён");
  }
}
