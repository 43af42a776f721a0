// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/report/ShownText.h"

#include <cstdio>

#include "platform/TextEncoding.h"

namespace {

// Makes text fit to show on one line, and counts and cuts it by letters. ShownText first mends
// malformed UTF-8, because LetterAt reads continuation bytes without checking them, and then
// copies, replaces or escapes one code point at a time. LetterCount and CutText need no decoding:
// they only tell bytes of the form 10xxxxxx from the rest, so a combining mark counts as a letter
// of its own.
bool ContinuesLetter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 letter at text[i], and its length.
char32_t LetterAt(std::string_view text, size_t i, size_t* length) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  // The first byte gives the length: 0xD0 0x96 is two bytes, and 0x10 << 6 | 0x16 makes U+0416.
  const int size = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  char32_t code = size == 1 ? b0 : size == 2 ? b0 & 0x1F : size == 3 ? b0 & 0x0F : b0 & 0x07;
  for (int k = 1; k < size; ++k) {
    code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
  }
  *length = static_cast<size_t>(size);
  return code;
}

bool BreaksLine(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
}

bool ActsOnScreen(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string mended;
  if (!IsValidUtf8(text)) {
    // The view now points into mended, which therefore has to live as long as the loop below.
    mended = DecodeText(text, TTextEncoding::Utf8);
    text = mended;
  }
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t length = 1;
    const char32_t c = LetterAt(text, i, &length);
    // Asked first because tab, line feed, carriage return and 0x85 also satisfy ActsOnScreen and
    // would otherwise be escaped.
    if (BreaksLine(c)) {
      out += ' ';
    } else if (ActsOnScreen(c)) {
      char escape[16];
      if (c < 0x100) {
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c));
      } else {
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      }
      out += escape;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string CutText(std::string_view utf8, size_t maxLetters) {
  // A limit of 0 means no limit.
  if (maxLetters == 0 || LetterCount(utf8) <= maxLetters) return std::string(utf8);
  size_t letters = 0;
  size_t end = 0;
  while (end < utf8.size()) {
    // Stops at the first byte of letter number maxLetters, whose place the "…" takes: with a limit
    // of 3, "abcde" becomes "ab…".
    if (!ContinuesLetter(utf8[end]) && letters++ == maxLetters - 1) break;
    ++end;
  }
  return std::string(utf8.substr(0, end)) + "…";
}

size_t LetterCount(std::string_view utf8) {
  size_t letters = 0;
  for (const char c : utf8) letters += ContinuesLetter(c) ? 0 : 1;
  return letters;
}
