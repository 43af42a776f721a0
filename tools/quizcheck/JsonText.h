// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/JsonString.h"
#include "platform/TextEncoding.h"

// A text's JSON form takes at most this many bytes per byte of the text, plus two quotes
// and kJsonTextSlack.
constexpr size_t kJsonBytesPerByte = 6;
constexpr size_t kJsonTextSlack = 16;

// JsonString(DecodeText(bytes, encoding)) written at w, in one pass over the bytes:
// Windows-1251 goes through a table of each byte's UTF-8 form, escaped for JSON. w needs
// room for bytes.size() * kJsonBytesPerByte + 2 + kJsonTextSlack. Returns the end.
char* WriteJsonText(std::string_view bytes, TTextEncoding encoding, char* w);
