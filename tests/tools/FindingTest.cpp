// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "tools/quizcheck/Finding.h"

namespace {

// Pins the Russian texts and numbers quizcheck reports with: counted words, finding lines, the
// summary, the exit status and quoted text. Each test walks a table of inputs and exact outputs
// and keeps no state between rows.
TEST(Finding, CountWordTakesTheRussianForm) {
  // The last two digits go first: 11 to 14 take the third form, so 111 and 1012 give "ошибок".
  // Otherwise the last digit decides: 101 gives "ошибка", 1022 "ошибки".
  const struct {
    int64_t Count;
    const char* Text;
  } cases[] = {{0, "0 ошибок"},     {1, "1 ошибка"},       {2, "2 ошибки"},
               {4, "4 ошибки"},     {5, "5 ошибок"},       {11, "11 ошибок"},
               {12, "12 ошибок"},   {14, "14 ошибок"},     {21, "21 ошибка"},
               {22, "22 ошибки"},   {25, "25 ошибок"},     {111, "111 ошибок"},
               {101, "101 ошибка"}, {1012, "1012 ошибок"}, {1022, "1022 ошибки"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CountWord(c.Count, "ошибка", "ошибки", "ошибок"), c.Text) << c.Count;
  }
}

TEST(Finding, LineSummaryAndExitStatus) {
  const TFinding error{"arifm.dat", 12, TLevel::Error, "текст"};
  const TFinding warning{"TESTINFO.DAT", 3, TLevel::Warning, "текст"};
  const TFinding note{"arifm.dat", 1, TLevel::Note, "текст"};
  EXPECT_EQ(FormatFinding(error), "arifm.dat:12: ошибка: текст");
  EXPECT_EQ(FormatFinding(warning), "TESTINFO.DAT:3: предупреждение: текст");
  EXPECT_EQ(FormatFinding(note), "arifm.dat:1: примечание: текст");

  // The gravest finding sets the status: 2 for an error, 1 for a warning, 0 for notes or nothing.
  // Errors and warnings are counted even at zero, notes just when there are some.
  const struct {
    const char* Name;
    std::vector<TFinding> Findings;
    std::string Summary;
    int Status;
  } cases[] = {
      {"nothing", {}, "итого: 0 ошибок, 0 предупреждений", 0},
      {"notes only", {note, note}, "итого: 0 ошибок, 0 предупреждений, 2 примечания", 0},
      {"a warning", {warning, note}, "итого: 0 ошибок, 1 предупреждение, 1 примечание", 1},
      {"errors and a warning", {error, warning, error}, "итого: 2 ошибки, 1 предупреждение", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSummary(c.Findings), c.Summary) << c.Name;
    EXPECT_EQ(ExitStatus(c.Findings), c.Status) << c.Name;
  }
}

// Text is cut to 40 characters plus an ellipsis. When the caller says it was already cut, the
// ellipsis is added to shorter text too, and the lone 0xD1, half of a two-byte letter, is dropped.
TEST(Finding, QuoteDecodesAndShortens) {
  const struct {
    const char* Name;
    std::string Bytes;
    TTextEncoding Encoding;
    bool Cut;
    std::string Quoted;
  } cases[] = {
      {"Windows-1251", "\xF7\xE5\xF2\xFB\xF0\xE5", TTextEncoding::Cp1251, false, "«четыре»"},
      {"UTF-8", "четыре", TTextEncoding::Utf8, false, "«четыре»"},
      {"control characters", "a\tb", TTextEncoding::Cp1251, false, "«a?b»"},
      {"long", std::string(45, 'x'), TTextEncoding::Cp1251, false,
       "«" + std::string(40, 'x') + "…»"},
      // The trace cut this UTF-8 text inside a letter: the half letter goes.
      {"cut inside a letter", "ыыы\xD1", TTextEncoding::Utf8, true, "«ыыы…»"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.Bytes, c.Encoding, c.Cut), c.Quoted) << c.Name;
  }
}

}  // namespace

// A line break in a file name would split one finding over two lines, and an escape byte could
// steer the terminal, so control characters are written out. A backslash already in the name is
// not doubled.
TEST(Finding, FileNamesAndTextsStayOnOneLine) {
  const struct {
    std::string File;
    std::string Shown;
  } cases[] = {
      {"bank.dat", "bank.dat"},
      {"банк\\1.dat", "банк\\1.dat"},
      {"a\nb.dat", "a\\nb.dat"},
      {"a\r\tb", "a\\r\\tb"},
      {"a\x1B[31mb", "a\\x1B[31mb"},
      {"\xE1\xE0\xED\xEA.dat", "\\xE1\\xE0\\xED\\xEA.dat"},  // no UTF-8: shown as bytes
      {"x\x7F", "x\\x7F"},
  };
  for (const auto& c : cases) {
    // The name is put in the text as well, so one line checks the escaping of both places.
    const std::string line = FormatFinding({c.File, 2, TLevel::Error, "файл «" + c.File + "»"});
    EXPECT_EQ(line, c.Shown + ":2: ошибка: файл «" + c.Shown + "»") << c.Shown;
  }
}
