// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/quizcheck/DumpCatalogue.h"

namespace {

// Checks the exact JSON that DumpCatalogue writes for catalogues given as bytes, with Dump
// catching the stream in a string. Lines alternate between the two lists, a title and then its
// file.
std::string Dump(std::string_view bytes) {
  std::ostringstream out;
  DumpCatalogue(bytes, out);
  return out.str();
}

TEST(DumpCatalogue, PrintsBothListsDecodedByTheFilesEncoding) {
  // A line ends at CR LF, so a lone LF stays inside the file name "\nb", and the last title may
  // lack a file. A byte-order mark doesn't settle the encoding: 0xD2 0xE5 after it is not valid
  // UTF-8, so that row is read as Windows-1251 with the mark removed.
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Json;
  } cases[] = {
      {"empty", "", "{\"titles\": [], \"files\": []}\n"},
      {"Windows-1251", "\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF\r\nGEO\\\xC3\xC5\xCE.DAT\r\n",
       "{\"titles\": [\"География\"], \"files\": [\"GEO\\\\ГЕО.DAT\"]}\n"},
      {"UTF-8", "Тест\r\nтест.dat\r\n", "{\"titles\": [\"Тест\"], \"files\": [\"тест.dat\"]}\n"},
      {"title without a file, stray LF", "A\r\n\nb\r\nC\r\n",
       "{\"titles\": [\"A\", \"C\"], \"files\": [\"\\nb\"]}\n"},
      {"UTF-8 with a byte-order mark, never shown", "\xEF\xBB\xBFТест\r\nбанк.dat\r\n",
       "{\"titles\": [\"Тест\"], \"files\": [\"банк.dat\"]}\n"},
      {"Windows-1251 that happens to be valid UTF-8", "\xD0\xBE\r\nx.dat\r\n",
       "{\"titles\": [\"о\"], \"files\": [\"x.dat\"]}\n"},
      {"Windows-1251 with a byte-order mark", "\xEF\xBB\xBF\xD2\xE5\xF1\xF2\r\nx.dat\r\n",
       "{\"titles\": [\"Тест\"], \"files\": [\"x.dat\"]}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.Bytes), c.Json) << c.Name;
}

}  // namespace
