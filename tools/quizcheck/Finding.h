// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextEncoding.h"

// How much a finding matters. An error loses questions, stops a program or leaves a
// test that cannot be taken; a warning works, but likely not as the author meant or
// only on this machine; a note only informs and never changes the exit status.
enum class TLevel { Error, Warning, Note };

// One finding of the checker: a file (named as found, relative to the kit directory),
// a 1-based line (1 for what concerns the whole file), a level and a Russian text.
struct TFinding {
  std::string File;
  int Line = 1;
  TLevel Level = TLevel::Error;
  std::string Text;

  bool operator==(const TFinding&) const = default;
};

// The level's word as printed: "ошибка", "предупреждение" or "примечание".
const char* LevelWord(TLevel level);

// "FILE:LINE: ошибка: TEXT", the form compilers use, so editors can jump to the line.
// Always one line: the file name and the text are shown with SafeText.
std::string FormatFinding(const TFinding& finding);

// Bytes fit for one line of a terminal: control characters as \n, \r, \t or \xNN,
// bytes that are no UTF-8 as \xNN; everything else, backslashes included, as it is.
std::string SafeText(std::string_view bytes);

// "итого: 2 ошибки, 1 предупреждение"; notes are counted when there are any.
std::string FormatSummary(const std::vector<TFinding>& findings);

// 0 without errors and warnings, 1 with warnings only, 2 with errors.
int ExitStatus(const std::vector<TFinding>& findings);

// The count and the noun in the Russian form the count takes: 1 ошибка, 2 ошибки,
// 5 ошибок, 21 ошибка, 11 ошибок.
std::string CountWord(int64_t count, const char* one, const char* few, const char* many);

// A text of a kit file in «quotes», decoded for the terminal; cut to a few dozen
// letters with "…" (also when cut says the bytes are the start of a longer text),
// control characters shown as '?'.
std::string Quote(std::string_view bytes, TTextEncoding encoding, bool cut = false);

// The name of a found kit file as findings show it: relative to the kit directory, or
// as found when it lies outside it.
std::string KitFileName(const std::filesystem::path& directory, const std::filesystem::path& path);
