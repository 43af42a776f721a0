// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HexText.h"

// Splits each byte into its high and low four bits and looks both up in a digit table: 0x9F gives
// "9f", and no bytes give "".
std::string HexText(const unsigned char* bytes, size_t count, THexStyle style) {
  const char* digits = style == THexStyle::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  const bool colons = style == THexStyle::UpperWithColons;
  std::string out;
  out.reserve(count * 3);
  for (size_t k = 0; k < count; ++k) {
    if (colons && k > 0) out += ':';
    out += digits[bytes[k] >> 4];
    out += digits[bytes[k] & 15];
  }
  return out;
}
