// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// How the texts of one bank or catalogue file are to be shown.
enum class TTextEncoding { Cp1251, Utf8 };

// The encoding of a whole file: UTF-8 when the bytes are valid UTF-8 and hold a byte
// above 0x7F (a leading byte-order mark does not count); Windows-1251 otherwise. Old
// files stay as they were read before.
TTextEncoding DetectTextEncoding(std::string_view fileBytes);

// The character a Windows-1251 byte stands for; 0x98, which the code page leaves
// undefined, stands for U+0098.
char32_t Cp1251Char(unsigned char byte);

// Windows-1251 bytes as UTF-8. The byte 0x98, which the code page leaves undefined,
// becomes U+0098, so no byte is ever lost.
std::string DecodeCp1251(std::string_view bytes);

// Bytes of a text in the given encoding as UTF-8, without a leading byte-order mark.
// Broken UTF-8 sequences (a line cut inside a letter) become U+FFFD.
std::string DecodeText(std::string_view bytes, TTextEncoding encoding);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Appends one code point as UTF-8 (1 to 4 bytes); the caller keeps it a Unicode scalar.
void AppendUtf8(char32_t code, std::string* out);

// "UTF-8" or "Windows-1251", for messages.
const char* EncodingName(TTextEncoding encoding);

// UTF-8 as Windows-1251 bytes, the inverse of DecodeCp1251 (U+0098 gives 0x98). A
// letter the code page lacks, or a broken UTF-8 sequence, becomes '?' and is appended,
// as UTF-8, to `missing` when given (each such letter once).
std::string EncodeCp1251(std::string_view utf8, std::string* missing = nullptr);
