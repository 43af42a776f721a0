#include "tools/quizcheck/DumpBank.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

std::string Dump(const std::string& bytes) {
  std::ostringstream out;
  DumpBank(bytes, out);
  return out.str();
}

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
  const std::string command =
      std::string(QUIZCHECK_PATH) + " --dump /nonexistent/bank.dat 2>&1; echo status=$?";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  EXPECT_NE(out.find("/nonexistent/bank.dat"), std::string::npos) << out;
  EXPECT_NE(out.find("status=2"), std::string::npos) << out;
}

}  // namespace
