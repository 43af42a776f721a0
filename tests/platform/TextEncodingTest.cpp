// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

// Checks how raw text bytes become UTF-8: one table decodes Windows-1251, one picks an encoding
// from the bytes alone, and the last test decodes with an encoding it names itself. The expected
// texts are literals in this source, so it has to stay saved as UTF-8. The tests share no state
// and may run in any order.
TEST(TextEncoding, DecodesWindows1251) {
  const struct {
    std::string Bytes;
    std::string Utf8;
  } cases[] = {
      {"abc", "abc"},
      {"\xC0\xDF\xE0\xFF", "АЯая"},
      {"\xA8\xB8", "Ёё"},
      {"\xB9", "№"},
      {"\x98", "\xC2\x98"},  // undefined in the code page: kept as U+0098
      {"\x88\x96\x97", "€–—"},
      {"\xA0", "\xC2\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCp1251(c.Bytes), c.Utf8) << c.Utf8;
}

// A byte-order mark alone does not decide for UTF-8: before "Q" the answer is still Windows-1251,
// before valid Cyrillic UTF-8 it is UTF-8.
TEST(TextEncoding, PicksUtf8OnlyForValidUtf8WithLettersAboveAscii) {
  const struct {
    const char* Name;
    std::string Bytes;
    TTextEncoding Expected;
  } cases[] = {
      {"plain ASCII", "Q\r\n1\r\nA\r\n", TTextEncoding::Cp1251},
      {"Cyrillic UTF-8", "Вопрос\n", TTextEncoding::Utf8},
      {"Cyrillic Windows-1251", "\xC2\xEE\xEF\xF0\xEE\xF1\n", TTextEncoding::Cp1251},
      // "Рѕ" in Windows-1251 happens to be the UTF-8 of "о": the stated rule takes it as UTF-8.
      {"Windows-1251 that is valid UTF-8", "\xD0\xBE", TTextEncoding::Utf8},
      {"byte-order mark and ASCII", "\xEF\xBB\xBFQ\n", TTextEncoding::Cp1251},
      {"byte-order mark and Cyrillic UTF-8", "\xEF\xBB\xBFВопрос\n", TTextEncoding::Utf8},
      {"byte-order mark then Windows-1251", "\xEF\xBB\xBF\xC2\xEE", TTextEncoding::Cp1251},
      {"overlong sequence", "\xC0\xAF", TTextEncoding::Cp1251},
      {"surrogate", "\xED\xA0\x80", TTextEncoding::Cp1251},
      {"cut sequence at the end", "abc\xD0", TTextEncoding::Cp1251},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectTextEncoding(c.Bytes), c.Expected) << c.Name;
}

TEST(TextEncoding, DecodeTextDropsByteOrderMarkAndRepairsCutLetters) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBFВопрос", TTextEncoding::Utf8), "Вопрос");
  // The mark goes under Windows-1251 too; decoded as letters, its three bytes would put "п»ї"
  // before the "В".
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xC2", TTextEncoding::Cp1251), "В");
  // "Д" is 0xD0 0x94, so the lone 0xD0 after it is half a letter and becomes U+FFFD.
  EXPECT_EQ(DecodeText("Д\xD0", TTextEncoding::Utf8), "Д\xEF\xBF\xBD");
}

}  // namespace
