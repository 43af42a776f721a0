// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Bytes that mean the same in every text file of a kit: the banks, tests.dat and the
// catalogue.

// The first Ctrl-Z ends a file's data: old editors wrote one at the end.
inline constexpr char kCtrlZ = 0x1A;

// Editors that save UTF-8 often put this mark in front; it is never shown.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// True when the text holds nothing but spaces and tabs (or nothing at all).
inline bool IsBlankText(std::string_view text) {
  // Most texts start with a letter: told at once.
  if (!text.empty() && text[0] != ' ' && text[0] != '\t') return false;
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// True when what follows the end of the data holds nothing a reader would miss: only
// spaces, tabs, line ends and further Ctrl-Z.
inline bool IsBlankTail(std::string_view tail) {
  return tail.find_first_not_of(" \t\r\n\x1A") == std::string_view::npos;
}
