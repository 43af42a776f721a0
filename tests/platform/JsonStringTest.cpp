// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/JsonString.h"

namespace {

// Checks that text becomes a quoted JSON string, with control characters escaped and each byte of
// an encoded surrogate replaced separately.
TEST(JsonString, EscapesWhatJsonForbidsAndMendsBrokenUtf8) {
  const struct {
    // A std::string with a given length, since a plain pointer would end "nul\0end" at its zero
    // byte.
    std::string Text;
    const char* Json;
  } cases[] = {
      {"", "\"\""},
      {"Привет", "\"Привет\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1b\x1f\x7f", 4), "\"\\u0001\\u001b\\u001f\\u007f\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"\xC3(", "\"\xEF\xBF\xBD(\""},  // a broken sequence becomes U+FFFD
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"</script>", "\"</script>\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.Text), c.Json) << c.Text;
}

}  // namespace
