// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/HexText.h"

namespace {

// Checks bytes written as hex in both styles, where the count alone sets how many are taken: one
// byte gives "00" without a colon, and none gives an empty string.
TEST(HexText, EveryByteAsTwoDigitsInEitherStyle) {
  const unsigned char bytes[] = {0x00, 0x9f, 0x3a, 0xff};
  const struct {
    size_t Count;
    THexStyle Style;
    const char* Hex;
  } cases[] = {
      {0, THexStyle::Lower, ""},
      {4, THexStyle::Lower, "009f3aff"},
      {0, THexStyle::UpperWithColons, ""},
      {1, THexStyle::UpperWithColons, "00"},
      {4, THexStyle::UpperWithColons, "00:9F:3A:FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexText(bytes, c.Count, c.Style), c.Hex) << c.Hex;
}

}  // namespace
