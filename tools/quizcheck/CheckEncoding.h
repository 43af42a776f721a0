// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextEncoding.h"
#include "tools/quizcheck/Finding.h"

// The encoding the programs take for a bank or catalogue file (the same detection they
// use), or none when the file is UTF-16 or UTF-32, which the programs cannot read at
// all: then one error names the encoding found and how to save the file again. When
// the file is UTF-8 but for a few bytes (with or without a byte-order mark), an error
// names the first line (ended by lineEnd) and byte that break it and what the programs
// will show instead: the whole file as Windows-1251. When the file reads as Russian
// text in KOI8-R or CP866 and not in Windows-1251 (GuessCodePage), an error names the
// encoding and how to save the file again.
std::optional<TTextEncoding> CheckEncoding(const std::string& file, std::string_view bytes,
                                           char lineEnd, std::vector<TFinding>* findings);

// "UTF-16 LE", "UTF-16 BE", "UTF-32 LE" or "UTF-32 BE" when the bytes are in one of
// them, by the byte-order mark or by the pattern of their zero bytes; nullptr otherwise.
const char* WideEncodingName(std::string_view bytes);
