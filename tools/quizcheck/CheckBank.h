// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/bank/LoadBank.h"
#include "tools/quizcheck/Finding.h"

// Appends a finding at a line of the bank being checked.
using TAddFinding = std::function<void(int line, TLevel level, std::string text)>;

// A check of how the run will show each question, given where its lines stand; the kit
// check supplies one that measures the screen.
class TQuestionCheck {
 public:
  virtual ~TQuestionCheck() = default;
  // The question's text, its answers that have a place on screen (the first, at most
  // one a slot), and the lines of each.
  virtual void Check(std::string_view text, std::span<const std::string_view> answers,
                     const TRecordLines& lines, const TAnswerLines& answerLines,
                     TTextEncoding encoding, const TAddFinding& add) = 0;
};

// Reads a bank file's bytes with the runner's own reader and appends, each at its line
// of `file`, what the author should know: where and why loading stops, questions the
// run cannot show or cannot get past, lines the reader cuts, repeats and empty texts,
// and a note of the question count and the encoding. A mistake that puts the reading
// out of step (a missing or extra blank line, a count that does not match the answers
// written, a count with a leading zero, a cut line, a count line that stops the
// loading) is named as such, what only it caused is left out, and the check goes on
// from the next line that can begin a record, so one check names every mistake. A file
// in UTF-16 or UTF-32 gets one error and no more. Each question checked in step also
// goes to questionCheck, when given. Appends the findings sorted by line.
void CheckBank(const std::string& file, std::string_view bytes, std::vector<TFinding>* findings,
               TQuestionCheck* questionCheck = nullptr);
