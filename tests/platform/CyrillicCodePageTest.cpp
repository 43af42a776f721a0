// SPDX-License-Identifier: GPL-3.0-or-later
// The 8-bit code pages: their letters decoded, and the one a text is in told from its
// bytes, on texts long and short.
#include <gtest/gtest.h>

#include <string>

#include "platform/CyrillicCodePage.h"
#include "platform/TextEncoding.h"

namespace {

// "Съешь же ещё этих мягких французских булок, да выпей чаю" in each code page, and
// a few of its symbols.
constexpr char kPangramKoi8r[] =
    "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 "
    "\xC6\xD2\xC1\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB, \xC4\xC1 "
    "\xD7\xD9\xD0\xC5\xCA \xDE\xC1\xC0";
constexpr char kPangramCp866[] =
    "\x91\xEA\xA5\xE8\xEC \xA6\xA5 \xA5\xE9\xF1 \xED\xE2\xA8\xE5 \xAC\xEF\xA3\xAA\xA8\xE5 "
    "\xE4\xE0\xA0\xAD\xE6\xE3\xA7\xE1\xAA\xA8\xE5 \xA1\xE3\xAB\xAE\xAA, \xA4\xA0 "
    "\xA2\xEB\xAF\xA5\xA9 \xE7\xA0\xEE";

TEST(CyrillicCodePage, DecodesEachCodePage) {
  const std::string pangram = "Съешь же ещё этих мягких французских булок, да выпей чаю";
  EXPECT_EQ(DecodeCodePage(kPangramKoi8r, TCodePage::Koi8r), pangram);
  EXPECT_EQ(DecodeCodePage(kPangramCp866, TCodePage::Cp866), pangram);
  EXPECT_EQ(DecodeCodePage(EncodeCp1251(pangram), TCodePage::Cp1251), pangram);
  EXPECT_EQ(DecodeCodePage("\xB0\xFC\xFF", TCodePage::Cp866), "░№\u00A0");
  EXPECT_EQ(DecodeCodePage("\x80\xBF", TCodePage::Koi8r), "─©");
  EXPECT_TRUE(IsRussianLetter(0xA3, TCodePage::Koi8r));    // ё
  EXPECT_FALSE(IsRussianLetter(0xA3, TCodePage::Cp1251));  // Ј
  EXPECT_FALSE(IsRussianLetter('a', TCodePage::Cp866));
}

// UTF-8 in another code page, by its own table; what it lacks as '?'.
std::string Encode(const std::string& utf8, TCodePage page) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out.push_back(utf8[i++]);
      continue;
    }
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    const std::string letter = utf8.substr(i, length);
    i += length;
    char found = '?';
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char c = static_cast<char>(b);
      if (DecodeCodePage(std::string(1, c), page) == letter) found = c;
    }
    out.push_back(found);
  }
  return out;
}
std::string EncodeKoi8r(const std::string& utf8) { return Encode(utf8, TCodePage::Koi8r); }
std::string EncodeCp866(const std::string& utf8) { return Encode(utf8, TCodePage::Cp866); }

TEST(CyrillicCodePage, GuessesTheCodePageOfRussianText) {
  // Short and repetitive: a few letters of the alphabet, over and over.
  std::string repetitive;
  for (int i = 1; i <= 40; ++i) {
    repetitive += "Вопрос " + std::to_string(i) + ": какой ответ верный?\r\nответ А" +
                  std::to_string(i) + "\r\nответ Б\r\n";
  }
  const std::string cp1251 = EncodeCp1251(repetitive);
  const struct {
    const char* Name;
    std::string Bytes;
    TCodePage Page;
  } cases[] = {
      {"repetitive in KOI8-R", EncodeKoi8r(repetitive), TCodePage::Koi8r},
      {"repetitive in CP866", EncodeCp866(repetitive), TCodePage::Cp866},
      {"pangram in CP866", kPangramCp866, TCodePage::Cp866},
      {"pangram in Windows-1251", EncodeCp1251(DecodeCodePage(kPangramCp866, TCodePage::Cp866)),
       TCodePage::Cp1251},
      {"repetitive in Windows-1251", cp1251, TCodePage::Cp1251},
      {"Windows-1251 with dashes and quote marks",
       EncodeCp1251("«Ёж» — «ёлка» — «юла» — «эхо» — «щука»… №5 «шея», «цапля», «фрукт»"),
       TCodePage::Cp1251},
      {"too few letters to tell", "\x91\xEA\xA5 \xA2", TCodePage::Cp1251},
      {"ASCII", "plain text", TCodePage::Cp1251},
  };
  for (const auto& c : cases) EXPECT_EQ(GuessCodePage(c.Bytes), c.Page) << c.Name;
}

}  // namespace
