// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The text of an input file as UTF-8, whatever it was saved in: UTF-8 (with or
// without a byte-order mark), UTF-16 or UTF-32 (by the mark or the pattern of zero
// bytes), else the 8-bit code page its letters are in (GuessCodePage): Windows-1251,
// KOI8-R or CP866. Encoding names what was found.
struct TInputText {
  std::string Text;
  const char* Encoding = "";
};
TInputText DecodeInput(std::string_view bytes);

// What a text was written in, as the formats name it.
enum class TTextFormat { Plain, Html, Markdown };

// What turning a text into plain text dropped.
struct TTextLosses {
  bool Media = false;  // a picture, a sound, a video or an embedded object
};

// A text as one line of plain UTF-8: HTML tags and Markdown marks taken off (HTML
// entities decoded), line breaks and tabs as spaces, control characters dropped and
// the ends trimmed; in HTML and Markdown every run of white space becomes one space,
// in plain text only a line break with the blanks around it does.
std::string PlainText(std::string_view text, TTextFormat format, TTextLosses* losses);

// A text without its leading and trailing white space (spaces, tabs, line ends).
std::string_view Trimmed(std::string_view text);

// The first line number in a text at offset: 1 plus the line feeds before it.
class TLineCounter {
 public:
  explicit TLineCounter(std::string_view text) : text_(text) {}
  // Offsets must not go backwards between calls.
  int LineAt(size_t offset);

 private:
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};
