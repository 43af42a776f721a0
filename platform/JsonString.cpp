// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JsonString.h"

#include <cstdio>

#include "platform/TextEncoding.h"

// Writes text into JSON byte by byte; JsonString first decodes malformed input into a mended copy,
// then passes each byte through AppendJsonEscaped between two quotes.
void AppendJsonEscaped(char c, std::string* out) {
  switch (c) {
    case '"':
      *out += "\\\"";
      break;
    case '\\':
      *out += "\\\\";
      break;
    case '\n':
      *out += "\\n";
      break;
    case '\r':
      *out += "\\r";
      break;
    case '\t':
      *out += "\\t";
      break;
    case '\b':
      *out += "\\b";
      break;
    case '\f':
      *out += "\\f";
      break;
    default:
      // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
      // pass for control characters.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
        *out += escape;
      } else {
        out->push_back(c);
      }
  }
}

std::string JsonString(std::string_view utf8) {
  const std::string mended =
      IsValidUtf8(utf8) ? std::string() : DecodeText(utf8, TTextEncoding::Utf8);
  // Empty means the input was well-formed, so it is read in place without a copy.
  const std::string_view text = mended.empty() ? utf8 : std::string_view(mended);
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char c : text) AppendJsonEscaped(c, &out);
  out.push_back('"');
  return out;
}
