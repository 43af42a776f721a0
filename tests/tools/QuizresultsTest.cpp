// quizresults as a teacher runs it, on a fixed journal with broken records in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/ShellOutput.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/tools/ResultsFixture.h"

namespace fs = std::filesystem;

namespace {

using TRun = TShellRun;

// Runs quizresults with these arguments (already quoted) in a directory.
TRun RunQuizresults(const fs::path& directory, const std::string& arguments) {
  return RunShell(directory,
                  "env -u QUIZKIT_RESULTS " + ShellQuoted(QUIZRESULTS_PATH) + " " + arguments);
}

TEST(Quizresults, PrintsTheTableAndNamesEveryBrokenRecord) {
  TScratchDir kit;
  WriteFixedJournal(kit.Path() / "Results");
  // Without a directory: the kit's journal in the current directory, in any case.
  const TRun run = RunQuizresults(kit.Path(), "");
  EXPECT_EQ(run.Status, 1) << run.Err;
  for (const char* broken : kBrokenFiles) {
    EXPECT_NE(run.Err.find(std::string(broken) + ": запись пропущена: "), std::string::npos)
        << broken << "\n"
        << run.Err;
  }
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 5) << run.Err;
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 7) << run.Out;
  EXPECT_TRUE(run.Out.starts_with("Ученик")) << run.Out;
  EXPECT_NE(
      run.Out.find("Иванов Пётр      7А     Дроби             02.09.2024 10:00  35 из 35  100%"),
      std::string::npos)
      << run.Out;
}

TEST(Quizresults, WritesCsvWithFiltersAndScale) {
  TScratchDir kit;
  WriteFixedJournal(kit.Path() / "results");
  for (const char* broken : kBrokenFiles) fs::remove_all(kit.Path() / "results" / broken);
  const TRun run =
      RunQuizresults(kit.Path(), "--class 7а --test дроби --scale 90,80,70 --csv out.csv results");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(ReadFile(kit.Path() / "out.csv"),
            "\xEF\xBB\xBF"
            "Ученик;Класс;Тест;Дата;Верно;Вопросов;Процент;Оценка;Состояние\r\n"
            "Иванов Пётр;7А;Дроби;02.09.2024 10:00;35;35;100;5;закончен\r\n"
            "Петрова Анна;7А;Дроби;02.09.2024 10:05;30;35;85;4;закончен\r\n");
}

TEST(Quizresults, BadUsageAndUnreadableFolders) {
  TScratchDir kit;
  fs::create_directory(kit.Path() / "results");
  const struct {
    const char* Arguments;
    int Status;
  } cases[] = {
      {"", 0},
      {"--help", 0},
      {"--scale 71,86,51", 2},
      {"--scale", 2},
      {"--since 2024-13-01", 2},
      {"--since yesterday", 2},
      {"--frobnicate", 2},
      {"results results", 2},
      {"missing", 3},
      {"--csv /nonexistent/dir/out.csv results", 4},
      {"--html /nonexistent/dir/out.html results", 4},
  };
  for (const auto& c : cases) {
    const TRun run = RunQuizresults(kit.Path(), c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << c.Arguments << "\n" << run.Err;
    if (c.Status >= 2) {
      EXPECT_FALSE(run.Err.empty()) << c.Arguments;
    }
  }
}

}  // namespace
