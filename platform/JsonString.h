// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// JSON string escaping, the one way every program and tool writes a text into JSON.

// Appends one byte of UTF-8 text as it stands in a JSON string: the quote and the
// backslash escaped, the control characters as \b, \f, \n, \r, \t or \u00xx, and DEL
// as \u007f; every other byte as it is.
void AppendJsonEscaped(char c, std::string* out);

// A text as a JSON string literal, quotes included. Bytes that are not well-formed
// UTF-8 become U+FFFD, so the result always parses.
std::string JsonString(std::string_view utf8);
