// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/quizcheck/Finding.h"

// One answer as a format gives it: plain UTF-8 text on one line, its weight in
// percent of the question's marks (100 the right answer, 0 or less a wrong one, in
// between partial credit) and its line in the input.
struct TSourceAnswer {
  std::string Text;
  double Weight = 0;
  int Line = 0;
};

// One multiple-choice question as a format gives it, before the kit's limits apply.
struct TSourceQuestion {
  std::string Text;  // plain UTF-8, one line
  std::vector<TSourceAnswer> Answers;
  int Line = 0;  // where the question starts in the input
};

// One question as the bank will hold it: the right answer first, at most four answers,
// texts in UTF-8, and where it came from.
struct TConvertedQuestion {
  std::string Text;
  std::vector<std::string> Answers;
  std::string File;
  int Line = 0;
  std::vector<int> AnswerLines;  // one per answer
};

// The questions taken from the inputs so far, and every loss met on the way, each at
// its input's file and line. The readers hand it what they read; it applies the kit's
// rules (one right answer, at most four answers) and names what they cost. Owns its
// questions and findings; knows nothing about any format.
class TConversion {
 public:
  // The input now being read, named as findings show it.
  void BeginFile(std::string file) { file_ = std::move(file); }
  const std::string& File() const { return file_; }

  // Takes a multiple-choice question: the first answer of the highest positive weight
  // is the right one; other answers of positive weight are left out (several right
  // answers or partial credit), and of the rest only the first three are kept. Blank
  // wrong answers are dropped. A question with no text, without a right or a wrong
  // answer, or whose right answer is blank, is not taken.
  void Add(TSourceQuestion question);

  // Takes the questions and findings of another conversion, after its own.
  void Take(TConversion&& other);

  // A loss at a line of the current input, about the question whose text is given
  // (empty when it concerns no question): a warning "вопрос «…»: what".
  void Lose(int line, std::string_view question, const std::string& what);
  // Any finding at a line of the current input.
  void Report(int line, TLevel level, std::string text);

  const std::vector<TConvertedQuestion>& Questions() const { return questions_; }
  std::vector<TConvertedQuestion>& Questions() { return questions_; }
  const std::vector<TFinding>& Findings() const { return findings_; }
  std::vector<TFinding>& Findings() { return findings_; }

 private:
  // The losses of Add: other answers of positive weight, and wrong answers past the
  // kit's slots (of `answers` in all).
  void LoseAlsoRight(const TSourceQuestion& question, const TSourceAnswer& right,
                     const std::vector<const TSourceAnswer*>& alsoRight);
  void LoseWrong(const TSourceQuestion& question, const std::vector<const TSourceAnswer*>& left,
                 size_t answers);

  std::string file_;
  std::vector<TConvertedQuestion> questions_;
  std::vector<TFinding> findings_;
};

// The loss of what a question shows besides text, named once a question at the first.
inline constexpr char kMediaNotCarried[] =
    "картинки, звук, видео и файлы по ссылкам не переносятся: в тесте только текст";

// "вопрос «Первые слова вопроса…»: ", the start of every finding about a question.
std::string AboutQuestion(std::string_view question);

// A text in «quotes» for a finding: its first letters, the rest as "…".
std::string Quoted(std::string_view utf8);

// 0 when nothing was lost, 1 when something was, 2 when no question was read at all.
int ConversionStatus(const std::vector<TFinding>& findings, size_t questions);

// Findings in the order of the files named (others after them, in the order met),
// by line within each file; findings at one line keep their order.
void SortFindings(const std::vector<std::string>& files, std::vector<TFinding>* findings);
