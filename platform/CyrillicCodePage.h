// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The 8-bit code pages Russian text files come in: the kit's own Windows-1251, and
// KOI8-R and CP866 of old Linux and DOS machines.
enum class TCodePage { Cp1251, Koi8r, Cp866 };

// "Windows-1251", "KOI8-R" or "CP866", as iconv and the messages name them.
const char* CodePageName(TCodePage page);

// The character a byte stands for in the code page, as a Unicode code point.
char32_t CodePageChar(unsigned char byte, TCodePage page);

// True when the byte is a Russian letter (а to я, ё, in either case) in the code page.
bool IsRussianLetter(unsigned char byte, TCodePage page);

// 8-bit bytes in the code page as UTF-8; every byte gives one character.
std::string DecodeCodePage(std::string_view bytes, TCodePage page);

// The code page 8-bit text (not UTF-8) was written in, told by what its bytes above
// ASCII become in each: the reading in which nearly all of them are letters where
// another turns many into symbols, and, where two readings give letters alike, the
// one whose letters come as often and in the case Russian text has them. Windows-1251
// unless another reading is clearly better; for text with too few letters to tell by.
TCodePage GuessCodePage(std::string_view bytes);
