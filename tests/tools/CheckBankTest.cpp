// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/ExpectFindings.h"
#include "tools/quizcheck/CheckBank.h"

using namespace std::string_literals;

namespace {

// Feeds whole bank files, written out as byte strings, to CheckBank and compares the findings with
// the expected ones. A record is a question line, a count, that many answers with the correct one
// first, and a separator line. Check runs the bytes under the name bank.dat, and InBank puts the
// same name on the expected findings before ExpectFindings compares the two. Errors and warnings
// are tested by line and fragments of their text; the notes on count, encoding and repetition are
// tested by their full text.
constexpr TLevel E = TLevel::Error;
constexpr TLevel W = TLevel::Warning;

// "четыре" and "Вопрос" in Windows-1251.
const std::string kFourCp1251 = "\xF7\xE5\xF2\xFB\xF0\xE5";
// These bytes cannot pass for UTF-8: C2 opens a two-byte sequence, but EE cannot continue one. F7
// in the word above cannot even open a valid one.
const std::string kQuestionCp1251 = "\xC2\xEE\xEF\xF0\xEE\xF1";

// The string constructor repeats a single char, while a Cyrillic letter in UTF-8 is two bytes.
// Repeating "я" 130 times gives 260 bytes, over the limit of 253, though only 130 letters.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Returns notes along with errors and warnings, in the order CheckBank added them; the tests that
// look at front() depend on this order.
std::vector<TFinding> Check(const std::string& bytes) {
  std::vector<TFinding> findings;
  CheckBank("bank.dat", bytes, &findings);
  return findings;
}

// Lines count from 1. Words are fragments of the message, so its other wording may change without
// breaking a case.
struct TLineFinding {
  int Line;
  TLevel Level;
  std::vector<std::string> Words;
};

struct TBankCase {
  const char* Name;
  // A string and not a char pointer, as one case has a NUL inside; its literal carries the s
  // suffix so that the bytes after the NUL are kept.
  std::string Bytes;
  std::vector<TLineFinding> Findings;  // notes aside
};

std::vector<TExpectedFinding> InBank(const std::vector<TLineFinding>& findings) {
  std::vector<TExpectedFinding> expected;
  for (const TLineFinding& f : findings) expected.push_back({"bank.dat", f.Line, f.Level, f.Words});
  return expected;
}

TEST(CheckBank, FindsWhatTheRunnerWouldMakeOfBrokenBanks) {
  const TBankCase cases[] = {
      {"clean, CR LF", "Q1\r\n2\r\nA\r\nB\r\n\r\nQ2\r\n3 answers\r\nC\r\nD\r\nE\r\n\r\n", {}},
      {"clean, last separator and line end missing", "Q1\n2\nA\nB\n\nQ2\n1\nC", {}},
      {"empty lines at the end", "Q\n1\nA\n\n\n\n  \n\n", {}},
      {"empty lines before the count", "Q\n\n\n1\nA\n", {}},
      {"Ctrl-Z with nothing after it", "Q\n1\nA\n\n\x1A\r\n", {}},
      {"the same question with other answers", "Q\n2\nA\nB\n\nQ\n2\nC\nD\n", {}},

      {"a word instead of the count",
       "Q1\n2\nA\nB\n\nQ2\n" + kFourCp1251 + "\nC\n",
       {{7, E, {"вместо числа ответов «четыре»", "загрузка остановится", "строки 6"}}}},
      {"a negative count",
       "Q\n-2\nA\nB\n",
       {{1, E, {"нет ни одного вопроса"}},
        {2, E, {"отрицательное число ответов «-2»", "строки 1"}}}},
      {"a count above 1000",
       "Q\n1\nA\n\nR\n1001\n",
       {{6, E, {"«1001»", "больше 1000", "строки 5"}}}},
      {"two empty lines between records",
       "Q1\n1\nA\n\n\nQ2\n1\nB\n",
       {{5, E, {"лишняя пустая строка", "удалите"}}}},
      {"a question at the end without a count",
       "Q1\n1\nA\n\nLast?",
       {{5, E, {"«Last?»", "без числа ответов"}}}},
      {"a count smaller than the answers",
       "Q1\n1\nA\nB\n\nQ2\n1\nC\n",
       {{2,
         E,
         {"объявлено 1 ответ, а написано 2", "«B» за разделитель", "на строке 6",
          "напишите число ответов 2"}}}},
      {"a missing separator",
       "Q1\n1\nA\nQ2\n1\nB\n\n",
       {{3, E, {"нет пустой строки после ответов", "«Q2» за разделитель", "на строке 6"}}}},
      {"no answers", "Q\n0\n\nR\n1\nA\n", {{2, E, {"нет ответов"}}}},
      {"08 is a count of 0",
       "Q\n08\n\n",
       {{2, E, {"(«08») читается как восьмеричное", "без ответов"}}}},
      {"five answers",
       "Q\n5\nA\nB\nC\nD\nE\n\n",
       {{2, W, {"ответов 5", "только для 4", "ответ 5 не будет показан"}}}},
      {"hidden answers are not checked",
       "Q\n6\nA\nB\nC\nD\n\nD\n\n",
       {{2, W, {"ответов 6", "ответы 5–6 не будут показаны"}}}},
      {"answers past the end of the file", "Q\n4\nA\nB", {{2, W, {"не хватает 2 из 4"}}}},
      {"a line of 254 characters",
       "Q\n1\n" + std::string(254, 'a') + "\n\nR\n1\nB\n",
       {{3, E, {"длиннее 253 знаков", "не больше 253 знаков"}}}},
      {"a long UTF-8 line",
       "Вопрос\n1\n" + Repeat("я", 130) + "\n\n",
       {{3, E, {"длиннее 253 байт", "2 байта", "не больше 253 байт"}}}},
      {"a long question line",
       std::string(300, 'q') + "\n1\nA\n",
       {{1, E, {"нет ни одного вопроса"}}, {1, E, {"длиннее 253 знаков"}}}},
      {"a NUL byte", "Q\n1\nA\0B\n\n"s, {{3, W, {"NUL", "пропадёт"}}}},
      {"text after a Ctrl-Z",
       "Q\n1\nA\n\n\x1AR\n1\nB\n",
       {{5, E, {"Ctrl-Z", "не будет прочитано"}}}},
      {"the same question twice",
       "Q\n3\nA\nB\nC\n\nR\n1\nX\n\nQ\n3\nA\nC\nB\n\n",
       {{11, W, {"«Q»", "с теми же ответами", "строке 1"}}}},
      {"the same answer twice", "Q\n3\nA\nB\nB\n\n", {{5, W, {"«B»", "повторяется", "строке 4"}}}},
      {"a wrong answer equal to the correct one",
       "Q\n2\nA\nA\n\n",
       {{4, W, {"«A»", "совпадает с верным ответом", "строка 3"}}}},
      {"an empty answer", "Q\n2\nA\n\n\n", {{4, W, {"пустая строка ответа"}}}},
      {"an empty question", "\n1\nA\n\n", {{1, W, {"пустой текст вопроса"}}}},
      {"an empty file", "", {{1, E, {"нет ни одного вопроса"}}}},
  };
  for (const TBankCase& c : cases) ExpectFindings(c.Name, Check(c.Bytes), InBank(c.Findings));
}

// Notes of the question count and the encoding each file was taken in.
TEST(CheckBank, NotesCountAndEncoding) {
  // The record without its question. This part is plain ASCII, so the question's bytes alone
  // decide the encoding in each case.
  const std::string record = "\n1\nA\n\n";
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Note;
  } cases[] = {
      {"Windows-1251", kQuestionCp1251 + record, "вопросов: 1; кодировка: Windows-1251"},
      {"Latin letters only", "Q" + record, "вопросов: 1; кодировка: Windows-1251"},
      {"UTF-8", "Вопрос" + record, "вопросов: 1; кодировка: UTF-8"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFВопрос" + record,
       "вопросов: 1; кодировка: UTF-8"},
      // "Рѕ" in Windows-1251 is the same two bytes as "о" in UTF-8: the file is valid
      // UTF-8 with a high byte, so it is taken as UTF-8.
      {"Windows-1251 that is valid UTF-8", "\xD0\xBE" + record, "вопросов: 1; кодировка: UTF-8"},
  };
  for (const auto& c : cases) {
    const std::vector<TFinding> findings = Check(c.Bytes);
    // Stops here when nothing was found, since front() of an empty vector is undefined.
    ASSERT_FALSE(findings.empty()) << c.Name;
    EXPECT_EQ(findings.front().Level, TLevel::Note) << c.Name;
    // Just the first finding is compared, because a bank this short can also get the note that
    // questions will repeat.
    EXPECT_EQ(findings.front().Text, c.Note) << c.Name;
  }
}

TEST(CheckBank, NotesThatQuestionsWillRepeat) {
  std::string bank;
  for (int q = 0; q < 35; ++q) bank += "Q" + std::to_string(q) + "\n1\nA\n\n";
  const std::string lastRecord = "Q34\n1\nA\n\n";
  // Cutting off the last record by its length leaves Q0 to Q33, one question short of the 35 that
  // need no repeating. The two banks thus lie on either side of the limit.
  const std::string thirtyFour = bank.substr(0, bank.size() - lastRecord.size());
  const auto notes = [](const std::string& bytes) {
    std::string all;
    for (const TFinding& finding : Check(bytes)) {
      // The notes are joined into one text, so the comparisons below also fix their number and
      // order.
      if (finding.Level == TLevel::Note) all += finding.Text + "\n";
    }
    return all;
  };
  EXPECT_EQ(notes(bank), "вопросов: 35; кодировка: Windows-1251\n");
  EXPECT_EQ(notes(thirtyFour),
            "вопросов: 34; кодировка: Windows-1251\n"
            "вопросов меньше 35: в одном прогоне теста вопросы будут повторяться\n");
}

// A bank far longer than the first bytes a reading after a mistake takes: each mistake
// is still found at its line, and only it.
TEST(CheckBank, MistakesAfterManyRecords) {
  std::string bank = "Q0\n1\nA\n\n\n";  // an extra blank line at line 5
  int line = 6;
  // Each record is four lines. After 29999 of them line is 6 + 4 * 29999 = 120002, where Last
  // stands, so its count is at line + 1 = 120003.
  for (int q = 1; q < 30000; ++q, line += 4) bank += "Q" + std::to_string(q) + "\n1\nA\n\n";
  // The blank line is read as the third answer, and End is then taken for the separator; that is
  // why the message names End.
  bank += "Last\n3\nA\nB\n\nEnd\n1\nA\n";  // three declared, two written
  ExpectFindings("long bank", Check(bank),
                 InBank({{5, E, {"лишняя пустая строка"}},
                         {line + 1, E, {"объявлено 3 ответа, а написано 2", "«End»"}}}));
}

TEST(CheckBank, ByteOrderMarkOverBrokenUtf8) {
  const std::string bytes = "\xEF\xBB\xBFQ\n1\n" + kFourCp1251 + "\n\n";
  const std::vector<TFinding> findings = Check(bytes);
  ExpectFindings(
      "byte-order mark, Windows-1251 answer", findings,
      {{"bank.dat", 3, E, {"метки UTF-8", "байт 1 этой строки (0xF7)", "Windows-1251"}}});
  // The broken line outweighs the mark: the bank is still read, as Windows-1251, and its one
  // question is counted.
  EXPECT_EQ(findings.front().Text, "вопросов: 1; кодировка: Windows-1251");
}

}  // namespace
