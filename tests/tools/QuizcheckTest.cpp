// SPDX-License-Identifier: GPL-3.0-or-later
// The checker as a program: its output form, exit statuses and options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/KitFixture.h"
#include "tests/common/ScratchDir.h"
#include "tests/common/ShellOutput.h"

namespace fs = std::filesystem;

namespace {

using TRun = TShellRun;

// Runs quizcheck with these arguments (already quoted) in a directory.
TRun RunQuizcheck(const fs::path& directory, const std::string& arguments) {
  // The program's path is quoted here, but the arguments reach the shell as they stand: one string
  // may carry several ("--help --version"), and a caller must quote any path of its own.
  return RunShell(directory, ShellQuoted(QUIZCHECK_PATH) + " " + arguments);
}

// A newline at the end adds no empty last line, so back() is the last line printed: "a\nb\n" gives
// two lines, an empty text none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Quizcheck, CleanDemoCopyGivesOnlyNotes) {
  TKitFixture kit;
  for (const fs::directory_entry& entry : fs::directory_iterator(QUIZKIT_DEMO_DIR)) {
    // Without overwrite_existing, copy_file fails on a name that the fixture has already put into
    // the kit.
    fs::copy_file(entry.path(), kit.Dir() / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
  const TRun run = RunQuizcheck(kit.Dir(), "");  // the current directory by default
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(run.Err, "");
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_FALSE(lines.empty());
  // Stops one short of the end, as the last line is the total, checked below. Written as i + 1 so
  // that the unsigned size is never decremented.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(":1: примечание: "), std::string::npos) << lines[i];
  }
  EXPECT_EQ(lines.back(), "итого: 0 ошибок, 0 предупреждений, 4 примечания");
}

TEST(Quizcheck, PrintsFindingsAsCompilersDoAndExitsByTheWorst) {
  TKitFixture kit;
  kit.Write("TESTINFO.DAT", "A\r\nbank.dat\r\n");
  kit.Write("bank.dat", "Q1\n1\nA\n\nQ2\nfour\nB\n");
  kit.Remove("about.bmp");
  // Run from "/" with the kit as an argument: the findings must still name the files relative to
  // the kit.
  const TRun errors = RunQuizcheck("/", ShellQuoted(kit.Dir().string()));
  EXPECT_EQ(errors.Status, 2);
  EXPECT_EQ(errors.Out,
            "TESTINFO.DAT:1: примечание: тестов: 1; кодировка: Windows-1251\n"
            "bank.dat:1: примечание: вопросов: 1; кодировка: Windows-1251\n"
            "bank.dat:1: примечание: вопросов меньше 35: в одном прогоне теста вопросы будут "
            "повторяться\n"
            "bank.dat:6: ошибка: вместо числа ответов «four» — загрузка остановится здесь: "
            "вопрос строки 5 и все следующие не попадут в тест\n"
            "about.bmp:1: ошибка: картинка не найдена — окно «О программе» не откроется, "
            "программа тестирования сообщит о сбое 32735 и закроется\n"
            "итого: 2 ошибки, 0 предупреждений, 3 примечания\n");

  kit.Write("bank.dat", "Q1\n1\nA\n\nQ1\n1\nA\n");
  // The picture has to be back, or its error would keep the status at 2 and hide the 1 that a
  // warning gives.
  kit.Write("about.bmp", MakeSolidBmp8(20, 20, {1, 1, 1}));
  const TRun warnings = RunQuizcheck(kit.Dir(), "--  .");
  EXPECT_EQ(warnings.Status, 1) << warnings.Out;
  EXPECT_NE(warnings.Out.find("bank.dat:5: предупреждение: "), std::string::npos) << warnings.Out;
  EXPECT_NE(warnings.Out.find("итого: 0 ошибок, 1 предупреждение, 3 примечания\n"),
            std::string::npos);
}

TEST(Quizcheck, Options) {
  const fs::path here = fs::temp_directory_path();
  // An empty OutStarts demands an empty output, while an empty ErrStarts checks nothing, since
  // each text starts with the empty string.
  const struct {
    const char* Arguments;
    int Status;
    const char* OutStarts;
    const char* ErrStarts;
  } cases[] = {
      {"--help", 0, "использование: quizcheck [ПАПКА]", ""},
      {"-h", 0, "использование: quizcheck [ПАПКА]", ""},
      {"--version", 0, "quizcheck " QUIZKIT_VERSION "\n", ""},
      {"--verbose", 2, "", "использование: quizcheck [ПАПКА]"},
      {"--help --version", 2, "", "использование: quizcheck [ПАПКА]"},
      {"a b", 2, "", "использование: quizcheck [ПАПКА]"},
      {"/nonexistent-kit", 2, "", "quizcheck: /nonexistent-kit: это не папка"},
      {"--dump /nonexistent.dat", 2, "", "quizcheck: не читается /nonexistent.dat: файл не найден"},
  };
  for (const auto& c : cases) {
    const TRun run = RunQuizcheck(here, c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << c.Arguments;
    EXPECT_TRUE(run.Out.starts_with(c.OutStarts)) << c.Arguments << ": " << run.Out;
    EXPECT_TRUE(run.Err.starts_with(c.ErrStarts)) << c.Arguments << ": " << run.Err;
    if (c.OutStarts[0] == '\0') {
      EXPECT_EQ(run.Out, "") << c.Arguments;
    }
  }
  // The table compares beginnings; this compares the whole output, so nothing may follow the
  // version line.
  EXPECT_EQ(RunQuizcheck(here, "--version").Out, "quizcheck " QUIZKIT_VERSION "\n");
}

TEST(Quizcheck, DumpsStayAsTheyWere) {
  TKitFixture kit;
  // A UTF-8 bank with a byte order mark and a Windows-1251 catalogue, both with CRLF: neither the
  // mark nor the line ends may show up in the dumps, and both come out as UTF-8.
  kit.Write("bank.dat", "\xEF\xBB\xBFВопрос\r\n1\r\nДа\r\n");
  kit.Write("TESTINFO.DAT", "\xD2\xE5\xF1\xF2\r\nbank.dat\r\n");
  const TRun bank = RunQuizcheck(kit.Dir(), "--dump bank.dat");
  EXPECT_EQ(bank.Status, 0);
  EXPECT_EQ(bank.Out, "{\"questions\": [{\"text\": \"Вопрос\", \"answers\": [\"Да\"]}]}\n");
  const TRun catalogue = RunQuizcheck(kit.Dir(), "--dump-catalogue TESTINFO.DAT");
  EXPECT_EQ(catalogue.Status, 0);
  EXPECT_EQ(catalogue.Out, "{\"titles\": [\"Тест\"], \"files\": [\"bank.dat\"]}\n");
}

}  // namespace
