// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizconvert/Conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>

#include "kit/bank/TestRun.h"

namespace {

// The answers' texts in quotes, one after another.
std::string QuotedList(const std::vector<const TSourceAnswer*>& answers) {
  std::string list;
  for (const TSourceAnswer* answer : answers) {
    list += (list.empty() ? "" : ", ") + Quoted(answer->Text);
  }
  return list;
}

// Rounds to two decimals first, then %g drops trailing zeros: 33.33333 prints as "33.33%" and 50
// as "50%".
std::string Percent(double weight) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", std::round(weight * 100) / 100);
  return text;
}

}  // namespace

std::string Quoted(std::string_view utf8) { return Quote(utf8, TTextEncoding::Utf8); }

std::string AboutQuestion(std::string_view question) { return "вопрос " + Quoted(question) + ": "; }

void TConversion::Lose(int line, std::string_view question, const std::string& what) {
  Report(line, TLevel::Warning, question.empty() ? what : AboutQuestion(question) + what);
}

// Each question and finding already carries its own file name, so file_ keeps naming this
// conversion's current input. The other's vectors are not cleared and still hold their moved-from
// elements.
void TConversion::Take(TConversion&& other) {
  std::move(other.questions_.begin(), other.questions_.end(), std::back_inserter(questions_));
  std::move(other.findings_.begin(), other.findings_.end(), std::back_inserter(findings_));
}

// Lose ends here too, so each finding made by this class gets its file name from file_: BeginFile
// must come before anything is read from an input.
void TConversion::Report(int line, TLevel level, std::string text) {
  findings_.push_back({file_, line, level, std::move(text)});
}

void TConversion::LoseAlsoRight(const TSourceQuestion& question, const TSourceAnswer& right,
                                const std::vector<const TSourceAnswer*>& alsoRight) {
  std::string weights;
  for (const TSourceAnswer* answer : alsoRight) {
    weights +=
        (weights.empty() ? "" : ", ") + Quoted(answer->Text) + " (" + Percent(answer->Weight) + ")";
  }
  Lose(question.Line, question.Text,
       "правильных ответов несколько или баллы частичные, а в тесте правильный ответ один: "
       "правильным оставлен " +
           Quoted(right.Text) + " (" + Percent(right.Weight) + "), не вошли " + weights);
}

// `answers` counts the right answer and all wrong ones, not the extra right ones. The words
// "первые три" are fixed text while the limit comes from kSlotCount, so the two must change
// together.
void TConversion::LoseWrong(const TSourceQuestion& question,
                            const std::vector<const TSourceAnswer*>& left, size_t answers) {
  Lose(question.Line, question.Text,
       CountWord(static_cast<int64_t>(answers), "ответ", "ответа", "ответов") +
           ", а в тесте их не больше " + std::to_string(kSlotCount) +
           ": оставлены правильный и первые три других, не вошли " + QuotedList(left));
}

void TConversion::Add(TSourceQuestion question) {
  if (question.Text.empty()) {
    Lose(question.Line, "", "вопрос без текста не перенесён");
    return;
  }
  // A blank wrong answer is none: Moodle drops it too ("~ ~b", an empty cell).
  std::erase_if(question.Answers, [](const TSourceAnswer& answer) {
    // A blank answer of positive weight stays in the list. With a blank at 100 and "b" at 50 the
    // question is refused below, instead of "b" becoming the right answer.
    return answer.Text.empty() && answer.Weight <= 0;
  });
  // Points into question.Answers, as do the lists below, so nothing may be erased from or added to
  // that vector from here on.
  const TSourceAnswer* right = nullptr;
  for (const TSourceAnswer& answer : question.Answers) {
    // The strict comparison keeps the earlier of equals: weights 50, 100, 100 pick the second
    // answer.
    if (answer.Weight > 0 && (!right || answer.Weight > right->Weight)) right = &answer;
  }
  if (!right) {
    Lose(question.Line, question.Text, "нет правильного ответа — вопрос не перенесён");
    return;
  }
  if (right->Text.empty()) {
    Lose(right->Line, question.Text, "правильный ответ пустой — вопрос не перенесён");
    return;
  }
  std::vector<const TSourceAnswer*> alsoRight;
  std::vector<const TSourceAnswer*> wrong;
  for (const TSourceAnswer& answer : question.Answers) {
    // Compared by address, so another answer with the same text and weight is still sorted into
    // one of the lists.
    if (&answer == right) continue;
    (answer.Weight > 0 ? alsoRight : wrong).push_back(&answer);
  }
  // Reported before the check for wrong answers: a question whose answers all have positive weight
  // gets this warning and then the one that it is not taken.
  if (!alsoRight.empty()) LoseAlsoRight(question, *right, alsoRight);
  if (wrong.empty()) {
    Lose(question.Line, question.Text, "нет ни одного неправильного ответа — вопрос не перенесён");
    return;
  }
  constexpr size_t kWrongKept = kSlotCount - 1;
  if (wrong.size() > kWrongKept) {
    // The tail is copied out for the message before resize cuts it off. With five wrong answers
    // the message counts six and names the last two.
    LoseWrong(question, {wrong.begin() + kWrongKept, wrong.end()}, wrong.size() + 1);
    wrong.resize(kWrongKept);
  }
  TConvertedQuestion converted;
  // Moved only now, because the warnings above still quote the question's text.
  converted.Text = std::move(question.Text);
  converted.File = file_;
  converted.Line = question.Line;
  // The right answer goes in first, and AnswerLines grows in step with Answers, so one index
  // serves both.
  converted.Answers.push_back(right->Text);
  converted.AnswerLines.push_back(right->Line);
  for (const TSourceAnswer* answer : wrong) {
    converted.Answers.push_back(answer->Text);
    converted.AnswerLines.push_back(answer->Line);
  }
  questions_.push_back(std::move(converted));
}

int ConversionStatus(const std::vector<TFinding>& findings, size_t questions) {
  // No questions gives 2 whatever the findings say, even when there are none. Otherwise findings
  // of level Note alone still give 0.
  if (questions == 0) return 2;
  for (const TFinding& finding : findings) {
    if (finding.Level != TLevel::Note) return 1;
  }
  return 0;
}

void SortFindings(const std::vector<std::string>& files, std::vector<TFinding>* findings) {
  std::map<std::string, size_t> rank;
  // emplace leaves a name already present alone, so a file named twice keeps its first place: a,
  // b, a ranks a as 0 and b as 1.
  for (const std::string& file : files) rank.emplace(file, rank.size());
  // Gives every finding's file a rank before sorting, so the lookups in the comparison never
  // insert into the map.
  for (const TFinding& finding : *findings) rank.emplace(finding.File, rank.size());
  std::stable_sort(findings->begin(), findings->end(), [&](const TFinding& a, const TFinding& b) {
    const size_t rankA = rank[a.File];
    const size_t rankB = rank[b.File];
    return rankA != rankB ? rankA < rankB : a.Line < b.Line;
  });
}
