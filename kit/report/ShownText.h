// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// A text from a record made safe to show, the one way for the table, the CSV, the
// spreadsheet and the web page: well-formed UTF-8 (a broken sequence becomes U+FFFD);
// a tab, a line end or another line-breaking character becomes a space; every other
// control character (C0 with NUL, DEL, C1) and every character that reorders text on
// screen (the bidirectional marks, embeddings, overrides and isolates) is written out
// as a visible escape, "\x1b" or "\u202e", so it can neither act on a terminal nor hide
// what follows it.
std::string ShownText(std::string_view text);

// The text cut to at most maxLetters letters, the last of them "…" when it was cut.
std::string CutText(std::string_view utf8, size_t maxLetters);

// The letters of a UTF-8 text: every byte that does not continue a letter.
size_t LetterCount(std::string_view utf8);
