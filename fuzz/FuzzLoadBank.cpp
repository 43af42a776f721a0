// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_loadbank: any bytes as "tests.dat". Besides crashes, leaks and undefined
// behaviour it stops at a broken promise of the reader: every question holds as many
// answers as its count line says, no text is longer than one read, the same bytes
// always give the same bank, and the runner can show every text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/PlainBankReader.h"
#include "kit/bank/LoadBank.h"
#include "platform/TextBytes.h"
#include "platform/TextEncoding.h"

namespace {

bool FitsOneRead(std::string_view text) {
  return text.size() <= kMaxReadLength && text.find('\n') == std::string_view::npos &&
         text.find('\r') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

std::vector<TPlainQuestion> Plain(const TBank& bank) {
  std::vector<TPlainQuestion> out;
  for (const TQuestion& q : bank) out.push_back({std::string(q.Text()), q.Answers()});
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TBankTrace trace;
  const TBank bank = LoadBank(bytes, &trace);
  const std::vector<TPlainQuestion> plain = ReadBankPlainly(bytes);

  Require(trace.Records.size() == bank.size(), "one traced record per question");
  // Where the data ends, as a plain search finds it.
  const size_t ctrlZ = bytes.find('\x1A');
  const size_t dataEnd = ctrlZ == std::string_view::npos ? bytes.size() : ctrlZ;
  Require(trace.DataEnd == static_cast<int64_t>(dataEnd), "the data ends at the first Ctrl-Z");
  Require(trace.CtrlZLine == (ctrlZ == std::string_view::npos
                                  ? 0
                                  : 1 + static_cast<int>(std::count(
                                            bytes.begin(), bytes.begin() + dataEnd, '\n'))),
          "the Ctrl-Z's line");
  Require(trace.TextAfterCtrlZ ==
              (ctrlZ != std::string_view::npos && !IsBlankTail(bytes.substr(ctrlZ + 1))),
          "text after the Ctrl-Z");
  Require(Plain(bank) == plain, "the bank is what the plain reader reads");
  const TTextEncoding encoding = DetectTextEncoding(bytes);
  for (size_t i = 0; i < bank.size(); ++i) {
    const TQuestion& q = bank[i];
    Require(q.AnswerCount() >= 0 && q.AnswerCount() <= kMaxAnswerCount, "count within bounds");
    Require(static_cast<size_t>(q.AnswerCount()) == trace.Answers(i).size(),
            "as many answers as the count line says");
    const std::vector<std::string> answers = q.Answers();
    Require(answers.size() == static_cast<size_t>(q.AnswerCount()), "answers as counted");
    Require(FitsOneRead(q.Text()), "question text is one read");
    Require(IsValidUtf8(DecodeText(q.Text(), encoding)), "question text shows");
    for (const std::string& answer : answers) {
      Require(FitsOneRead(answer), "answer text is one read");
      Require(IsValidUtf8(DecodeText(answer, encoding)), "answer text shows");
    }
    // Answer(index) walks the packed texts: the first and the last, not every one.
    const int32_t last = q.AnswerCount() - 1;
    Require(last < 0 || (q.Answer(0) == answers.front() && q.Answer(last) == answers.back()),
            "answer by index");
    Require(q.Answer(-1).empty() && q.Answer(last + 1).empty(), "no answer out of range");
  }
  Require(Plain(LoadBank(bytes)) == Plain(bank), "the same bytes give the same bank");
  Require(Plain(LoadBank(std::string(bytes))) == Plain(bank), "bytes handed over read the same");
  return 0;
}
