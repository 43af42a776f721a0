// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/report/FigureText.h"

#include <charconv>
#include <cmath>

namespace {

// Formats a figure with std::to_chars, which ignores the locale, then puts in the caller's decimal
// point.
constexpr int kDecimals = 2;

}  // namespace

std::string FigureText(const std::optional<double>& figure, char point) {
  if (!figure || !std::isfinite(*figure)) return {};
  char digits[64];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, *figure, std::chars_format::fixed, kDecimals);
  // A number too long for the buffer gives an empty text, as an undefined one does.
  if (error != std::errc()) return {};
  std::string text(digits, end);
  // -0.004 is printed as "-0.00" and becomes a plain zero here; the literal "00" must keep step
  // with kDecimals.
  if (text.find_first_not_of("-0.") == std::string::npos) return "0" + std::string(1, point) + "00";
  const size_t dot = text.find('.');
  if (dot != std::string::npos) text[dot] = point;
  return text;
}
