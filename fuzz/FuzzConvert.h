// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every reader of the converter promises, whatever the bytes: each question it
// takes has a text and two to four answers, all of them one line of valid UTF-8 with
// no control character, and a line in the input for each; every finding stands at a
// line of the input; and the bank written from the questions is read back by the
// kit's own reader as exactly those questions.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "kit/bank/LoadBank.h"
#include "platform/TextEncoding.h"
#include "tools/quizconvert/Readers.h"
#include "tools/quizconvert/WriteBank.h"

inline bool IsOneLine(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return IsValidUtf8(text);
}

inline void CheckConversion(const TConversion& conversion, int lines) {
  for (const TConvertedQuestion& question : conversion.Questions()) {
    Require(!question.Text.empty() && IsOneLine(question.Text), "a question text is one line");
    Require(question.Answers.size() >= 2 && question.Answers.size() <= 4, "two to four answers");
    Require(question.AnswerLines.size() == question.Answers.size(), "a line for each answer");
    Require(question.Line >= 1 && question.Line <= lines, "the question's line is in the input");
    for (const std::string& answer : question.Answers)
      Require(IsOneLine(answer), "an answer is one line");
  }
  for (const TFinding& finding : conversion.Findings()) {
    Require(finding.Line >= 1 && finding.Line <= lines, "a finding's line is in the input");
    Require(!finding.Text.empty(), "a finding says something");
  }
  if (conversion.Questions().empty()) return;
  for (const bool utf8 : {false, true}) {
    std::vector<TFinding> findings;
    const TBankFile bank = MakeBankFile(conversion.Questions(), utf8, &findings);
    const TBank loaded = LoadBank(std::string_view(bank.Bytes));
    Require(loaded.size() == conversion.Questions().size(), "the bank holds every question");
    for (size_t q = 0; q < loaded.size(); ++q) {
      const TConvertedQuestion& question = conversion.Questions()[q];
      Require(loaded[q].AnswerCount() == static_cast<int32_t>(question.Answers.size()),
              "the bank holds every answer");
      const std::string text = DecodeText(loaded[q].Text(), bank.Encoding);
      Require(bank.Encoding == TTextEncoding::Cp1251 || question.Text.starts_with(text),
              "a UTF-8 bank holds the texts, cut at most");
    }
  }
}

// Runs a reader of text on any bytes and checks its promises.
template <class TReader>
int FuzzReader(const uint8_t* data, size_t size, TReader reader) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TConversion conversion;
  conversion.BeginFile("in");
  reader(bytes, &conversion);
  // A lone CR ends a line for the XML reader: counted too, the bound stays safe.
  int lines = 1;
  for (const char c : bytes) lines += c == '\n' || c == '\r' ? 1 : 0;
  CheckConversion(conversion, lines);
  return 0;
}
