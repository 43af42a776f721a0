// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/PlainBankReader.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "kit/bank/LoadBank.h"

namespace {

// Clamping at this ceiling keeps number * base + d far from overflowing int64_t, however many
// digits come. It must stay above kMaxAnswerCount, so that a clamped count is still refused.
constexpr int64_t kCountCeiling = int64_t{1} << 40;

class TCharacters {
 public:
  explicit TCharacters(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\x1A') break;
      if (c != '\r') chars_.push_back(c);
    }
  }
  bool AtEnd() const { return pos_ == chars_.size(); }
  // The cast keeps a 0xFF byte apart from -1, the end of the data.
  int Peek() const { return AtEnd() ? -1 : static_cast<unsigned char>(chars_[pos_]); }
  int Get() { return AtEnd() ? -1 : static_cast<unsigned char>(chars_[pos_++]); }

 private:
  std::string chars_;
  size_t pos_ = 0;
};

// One read: up to and including an LF, at most kMaxReadLength characters; a NUL ends
// the text. False when the data had already ended.
bool ReadLine(TCharacters& in, std::string* text) {
  text->clear();
  if (in.AtEnd()) return false;
  bool nul = false;
  // The LF takes a place too: a line of exactly kMaxReadLength characters leaves its LF behind,
  // and the next read gives an empty text.
  for (int taken = 0; taken < kMaxReadLength && !in.AtEnd(); ++taken) {
    const int c = in.Get();
    if (c == '\n') break;
    // Characters after a NUL are dropped but still consumed and counted.
    if (c == 0) nul = true;
    if (!nul) text->push_back(static_cast<char>(c));
  }
  return true;
}

int DigitValue(int c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Skips blanks and empty lines, then takes the base from the prefix: "12" gives 12, "012" gives
// 10, "0x12" gives 18. Stops at the first character that is no digit.
std::optional<int64_t> ReadCount(TCharacters& in) {
  for (int c = in.Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
       c = in.Peek()) {
    in.Get();
  }
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') negative = in.Get() == '-';
  if (DigitValue(in.Peek(), 10) < 0) return std::nullopt;
  int base = 10;
  if (in.Peek() == '0') {
    in.Get();
    if (in.Peek() == 'x' || in.Peek() == 'X') {
      in.Get();
      if (DigitValue(in.Peek(), 16) < 0) return std::nullopt;
      base = 16;
    } else if (DigitValue(in.Peek(), 8) >= 0) {
      base = 8;
    } else {
      // For "09" the count is 0 and the 9 stays unread.
      return 0;
    }
  }
  int64_t number = 0;
  for (int d = DigitValue(in.Peek(), base); d >= 0; d = DigitValue(in.Peek(), base)) {
    number = std::min(number * base + d, kCountCeiling);
    in.Get();
  }
  return negative ? -number : number;
}

}  // namespace

std::vector<TPlainQuestion> ReadBankPlainly(std::string_view bytes) {
  TCharacters in(bytes);
  std::vector<TPlainQuestion> bank;
  std::string line;
  for (;;) {
    TPlainQuestion question;
    if (!ReadLine(in, &question.Text)) break;
    const std::optional<int64_t> count = ReadCount(in);
    // A bad count drops this question and ends the reading; earlier questions stay.
    if (!count || *count < 0 || *count > kMaxAnswerCount) break;
    ReadLine(in, &line);  // the rest of the count line
    for (int64_t i = 0; i < *count; ++i) {
      // Past the end of the data this leaves line empty, so missing answers become empty texts and
      // the count still holds.
      ReadLine(in, &line);
      question.Answers.push_back(line);
    }
    ReadLine(in, &line);  // the separator
    bank.push_back(std::move(question));
  }
  return bank;
}
