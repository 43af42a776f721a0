// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/DumpBank.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// Checks the exact JSON that DumpBank writes for small banks given as bytes, and runs the
// quizcheck program once to see how it reports a missing file. Dump catches the stream in a
// string, so the whole output is compared, final line break included. Repeat builds the line that
// is long enough to be cut.
std::string Dump(const std::string& bytes) {
  std::ostringstream out;
  DumpBank(bytes, out);
  return out.str();
}

// Appends whole strings because "ы" takes two bytes in UTF-8; the std::string fill constructor
// repeats a single byte.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The number after the question says how many answer lines follow, and 0 gives an empty list. Byte
// 0x98, which Windows-1251 leaves unassigned, comes out as U+0098.
TEST(DumpBank, PrintsTheBankAsJsonInBankOrder) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Json;
  } cases[] = {
      {"empty", "", "{\"questions\": []}\n"},
      {"two questions", "Q1\r\n2\r\nA\r\nB\r\n\r\nQ2\r\n1\r\nC\r\n",
       "{\"questions\": [{\"text\": \"Q1\", \"answers\": [\"A\", \"B\"]}, "
       "{\"text\": \"Q2\", \"answers\": [\"C\"]}]}\n"},
      {"Windows-1251 with 0x98", "\xC2\xEE\xEF\xF0\xEE\xF1\x98\n1\n\xA8\xEB\xEA\xE0\n",
       "{\"questions\": [{\"text\": \"Вопрос\xC2\x98\", \"answers\": [\"Ёлка\"]}]}\n"},
      {"UTF-8 file", "Вопрос\n1\nЁлка\n",
       "{\"questions\": [{\"text\": \"Вопрос\", \"answers\": [\"Ёлка\"]}]}\n"},
      {"escapes", "\"q\\\"\t\x01\x7F\n0\n",
       "{\"questions\": [{\"text\": \"\\\"q\\\\\\\"\\t\\u0001\\u007f\", \"answers\": []}]}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.Bytes), c.Json) << c.Name;
}

TEST(QuizcheckDump, MissingFileNamesItAndExitsWithTwo) {
  // The pipe carries standard output alone, so the error text is folded into it, and echo adds the
  // exit status as text.
  const std::string command =
      std::string(QUIZCHECK_PATH) + " --dump /nonexistent/bank.dat 2>&1; echo status=$?";
  std::string out;
  // If the pipe can't be opened, out stays empty and both expectations fail.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  EXPECT_NE(out.find("/nonexistent/bank.dat"), std::string::npos) << out;
  EXPECT_NE(out.find("status=2"), std::string::npos) << out;
}

// A file is UTF-8 when it is valid UTF-8 and holds a byte above 0x7F besides a leading
// byte-order mark; every other file is Windows-1251. The bytes are read as before.
TEST(DumpBank, DecodesByTheFilesEncoding) {
  // One stray 0xC4 makes the whole file Windows-1251, so each two-byte letter of the question
  // shows as two characters. In the last row 128 letters take 256 bytes: the first read of 254
  // gives 127 letters, and the two bytes left over become the second answer, which fills the count
  // of 2.
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Json;
  } cases[] = {
      {"Windows-1251", "\xC2\xEE\xEF\xF0\xEE\xF1\r\n1\r\n\xC4\xE0\r\n",
       "{\"questions\": [{\"text\": \"Вопрос\", \"answers\": [\"Да\"]}]}\n"},
      {"UTF-8", "Вопрос\r\n2\r\nДа\r\nНет\r\n",
       "{\"questions\": [{\"text\": \"Вопрос\", \"answers\": [\"Да\", \"Нет\"]}]}\n"},
      {"UTF-8 with a byte-order mark, never shown", "\xEF\xBB\xBFВопрос\n1\nДа\n",
       "{\"questions\": [{\"text\": \"Вопрос\", \"answers\": [\"Да\"]}]}\n"},
      {"Windows-1251 that happens to be valid UTF-8", "\xD0\xBE\n1\nA\n",
       "{\"questions\": [{\"text\": \"о\", \"answers\": [\"A\"]}]}\n"},
      {"one Windows-1251 letter among UTF-8", "Вопрос\n1\n\xC4\n",
       "{\"questions\": [{\"text\": \"Р’РѕРїСЂРѕСЃ\", \"answers\": [\"Д\"]}]}\n"},
      // The reader still counts bytes: 127 two-byte letters fill one read of 254.
      {"a UTF-8 line cut after 254 bytes", "Q\n2\n" + Repeat("ы", 128) + "\n",
       "{\"questions\": [{\"text\": \"Q\", \"answers\": [\"" + Repeat("ы", 127) +
           "\", \"ы\"]}]}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.Bytes), c.Json) << c.Name;
}

}  // namespace
