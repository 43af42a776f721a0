// SPDX-License-Identifier: GPL-3.0-or-later
// The converter as a program: each format's fixtures into a kit that quizcheck passes,
// its losses at their lines, its exit statuses and options.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/common/ScratchDir.h"
#include "tests/common/ShellOutput.h"

namespace fs = std::filesystem;

namespace {

// Built from the source directory, so the fixtures are found wherever the tests are started.
const fs::path kFixtures = fs::path(QUIZKIT_SOURCE_DIR) / "tests/tools/convert";

TShellRun Quizconvert(const fs::path& directory, const std::string& arguments) {
  // As with the checker, the arguments go to the shell unquoted; names with special characters
  // must come through ShellQuoted or carry their own quotes.
  return RunShell(directory, ShellQuoted(QUIZCONVERT_PATH) + " " + arguments);
}

std::string Fixture(const char* name) { return ShellQuoted((kFixtures / name).string()); }

// A copy of the demo kit with no catalogue and no banks: only its pictures.
void CopyDemoPictures(const fs::path& to) {
  for (const fs::directory_entry& entry : fs::directory_iterator(QUIZKIT_DEMO_DIR)) {
    // Banks and the catalogue stay behind on purpose: the kit must pass with what the converter
    // writes. Copying does not overwrite, so the target must not hold these pictures yet.
    if (entry.path().extension() == ".bmp")
      fs::copy_file(entry.path(), to / entry.path().filename());
  }
}

TEST(Quizconvert, EachFormatsFixturesMakeAKitQuizcheckPasses) {
  const char* const fixtures[] = {"clean.gift", "clean-aiken.txt", "clean.xml", "clean-cp1251.csv",
                                  "clean.tsv"};
  for (const char* fixture : fixtures) {
    SCOPED_TRACE(fixture);
    // A new kit for each fixture, so that a bank or catalogue left by one conversion cannot make
    // the next one pass.
    TScratchDir kit;
    CopyDemoPictures(kit.Path());
    // The title is needed for a whole kit: a run without --title writes no TESTINFO.DAT, as
    // ExitStatuses checks, and the copied pictures bring none.
    const TShellRun run = Quizconvert(kit.Path(), Fixture(fixture) + " --title 'Тест' -o bank.dat");
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("в банк bank.dat записано"), std::string::npos) << run.Out;
    // Without arguments quizcheck looks at the current directory, here the kit. Status 0 allows
    // notes but no warning, which would give 1, and no error, which would give 2.
    const TShellRun check = RunShell(kit.Path(), ShellQuoted(QUIZCHECK_PATH));
    EXPECT_EQ(check.Status, 0) << check.Out;
  }
}

TEST(Quizconvert, SeveralInputsMakeOneBankAndEveryLossIsNamedAtItsLine) {
  TScratchDir dir;
  // Run inside the fixtures' directory so that the messages carry bare file names, as the expected
  // lines do. The bank goes to a scratch directory by its full path, which keeps the source tree
  // unchanged.
  const TShellRun run =
      Quizconvert(kFixtures, "lossy.gift lossy-aiken.txt lossy.xml lossy.csv clean.tsv -o " +
                                 ShellQuoted((dir.Path() / "all.dat").string()));
  EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
  const char* const expected[] = {
      "lossy.gift:2: предупреждение: вопрос «Сколько континентов на Земле?»: 6 ответов",
      "lossy.gift:11: предупреждение: вопрос «Какие числа простые?»: правильных ответов несколько",
      "lossy.gift:15: предупреждение: вопрос «Опишите осень.»: вопрос типа «эссе",
      "lossy.gift:23: предупреждение: вопрос «Что на картинке?»: картинки",
      "lossy.gift:28: предупреждение: вопрос «Очень длинный вопрос: слово слово слово …»: текст "
      "вопроса длиннее строки банка",
      "lossy.gift:28: предупреждение: вопрос «Очень длинный вопрос: слово слово слово …»: вопрос "
      "займёт на экране",
      "lossy.gift:31: предупреждение: вопрос «Какой ответ длинный?»: ответ «Очень длинный ответ",
      "lossy.gift:35: предупреждение: вопрос «Чему равно café ≤ 3?»: в тексте вопроса есть знаки",
      "lossy.gift:37: предупреждение: вопрос «Незакрытая скобка»",
      "lossy-aiken.txt:1: предупреждение:",
      "lossy.xml:3: предупреждение:",
      "lossy.xml:19: предупреждение: вопрос «Кто на фото?»: картинки",
      "lossy.csv:3: предупреждение: вопрос «Нет правильного»: нет правильного ответа",
      "в банк ",
  };
  // Start of the last expected line found, or 0 while none has been found after a newline. It only
  // moves forward, which is how the order of the messages is checked.
  size_t at = 0;
  for (const char* line : expected) {
    // The newline in front ties the match to the start of a line. The search begins one character
    // before the last match to take in that newline: found at 120, the line starts at 121, and the
    // next search starts at 120 again.
    const size_t found = run.Out.find(std::string("\n") + line, at == 0 ? 0 : at - 1);
    // The very first line of the output has no newline before it, so it needs a test of its own.
    const bool first = at == 0 && run.Out.starts_with(line);
    EXPECT_TRUE(first || found != std::string::npos) << "missing or out of order: " << line << "\n"
                                                     << run.Out;
    // A line that is not found leaves the position alone, so the later ones are still looked for
    // from the last good match and each gets its own verdict.
    if (!first && found != std::string::npos) at = found + 1;
  }
  EXPECT_NE(run.Out.find("записано 13 вопросов (Windows-1251)"), std::string::npos) << run.Out;
}

// Files as teachers have them, each read as Moodle reads it: what comes into the bank,
// and every change named at its line with a non-zero status.
TEST(Quizconvert, ReadsEachFileAsMoodleReadsIt) {
  const struct {
    const char* Fixture;
    // 0 when nothing is lost, even if a note is printed, as for header.csv; 1 when the bank is
    // written with warnings; 2 when no bank is written.
    int Status;
    std::vector<std::string> Out;   // lines of the output, in order, by their start
    std::vector<std::string> Bank;  // the bank's records, "text|right|wrong|..."
  } cases[] = {
      {"missing-blank-line.gift",
       1,
       {"missing-blank-line.gift:3: предупреждение: нет пустой строки",
        "missing-blank-line.gift:4: предупреждение: нет пустой строки",
        "missing-blank-line.gift:6: предупреждение: вопрос «Описание без ответов»: текст без "
        "ответов",
        "missing-blank-line.gift:7: предупреждение: нет пустой строки",
        "missing-blank-line.gift:9: предупреждение: вопрос «Земля»: после ответов в той же строке",
        "в банк bank.dat записано 4 вопроса"},
       {"Столица Франции?|Париж|Лион|Марсель", "Столица Италии?|Рим|Милан|Неаполь",
        "Самая длинная река Европы?|Волга|Дунай|Рейн", "Сколько будет 2+2?|4|3|5"}},
      {"categories.gift",
       0,
       {"в банк bank.dat записано 2 вопроса"},
       {"Столица Франции?|Париж|Лион|Марсель", "Какой газ нужен для дыхания?|кислород|азот|гелий"}},
      {"answer-formats.gift",
       0,
       {"в банк bank.dat записано 2 вопроса"},
       {"Какой газ нужен для дыхания?|кислород|азот|гелий|водород",
        "Столица Франции?|Париж|Лион|[x]Марсель"}},
      {"blank-choices.gift",
       1,
       {"blank-choices.gift:13: предупреждение: вопрос «Пустой правильный ответ?»: правильный "
        "ответ пустой",
        "в банк bank.dat записано 3 вопроса"},
       {"Столица Франции?|Париж|Лион|Марсель", "Столица Италии?|Рим|Милан|Неаполь",
        "Столица Испании?|Мадрид|Барселона|Севилья"}},
      {"arrow-choice.gift",
       1,
       {"arrow-choice.gift:6: предупреждение: вопрос «Сопоставьте.»: вопрос типа «на соответствие»",
        "в банк bank.dat записано 2 вопроса"},
       {"Что обозначает «->» в Паскале?|указатель -> поле записи|присваивание|сравнение",
        "Как записать стрелку?|->|<-|<>"}},
      {"truefalse-case.xml",
       0,
       {"в банк bank.dat записано 2 вопроса"},
       {"Земля круглая?|Верно|Неверно", "Луна — звезда?|Неверно|Верно"}},
      {"linked-media.gift",
       1,
       {"linked-media.gift:2: предупреждение: вопрос «Послушайте мелодию. Кто композитор?»: "
        "картинки, звук, видео и файлы",
        "linked-media.gift:4: предупреждение: вопрос «Прочтите задание. Ответ?»: картинки",
        "linked-media.gift:8: предупреждение: вопрос «Посмотрите видео. Что в нём?»: картинки",
        "в банк bank.dat записано 4 вопроса"},
       {"Послушайте мелодию. Кто композитор?|Чайковский|Глинка|Бородин",
        "Прочтите задание. Ответ?|1|2|3", "Сайт школы открыт?|да|нет",
        "Посмотрите видео. Что в нём?|опыт|урок"}},
      {"linked-media.xml",
       1,
       {"linked-media.xml:4: предупреждение: вопрос «Послушайте запись. Что это за инструмент…»: "
        "картинки",
        "в банк bank.dat записано 1 вопрос"},
       {"Послушайте запись. Что это за инструмент?|скрипка|флейта"}},
      {"header.csv",
       0,
       {"header.csv:1: примечание: первая строка — заголовки столбцов",
        "в банк bank.dat записано 2 вопроса"},
       {"Столица Франции?|Париж|Лион|Марсель|Ницца", "Столица Италии?|Рим|Милан|Неаполь|Турин"}},
      {"header-series.csv",
       0,
       {"header-series.csv:1: примечание: первая строка — заголовки столбцов",
        "в банк bank.dat записано 1 вопрос"},
       {"Столица Франции?|Париж|Лион|Марсель"}},
      {"aiken-no-space.txt",
       0,
       {"в банк bank.dat записано 2 вопроса"},
       {"Столица Франции?|Париж|Лион|Марсель", "Столица Италии?|Рим|Милан"}},
      {"not-questions.txt",
       2,
       {"not-questions.txt:1: ошибка: формат не распознан: в файле нет вопросов ни в формате "
        "GIFT, ни в Moodle XML, ни в Aiken, ни таблицы CSV/TSV",
        "банк не записан"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    TScratchDir dir;
    // The copy lets the program be given a bare name, which its messages repeat, and puts the bank
    // beside it in a directory that goes away.
    fs::copy_file(kFixtures / "moodle" / c.Fixture, dir.Path() / c.Fixture);
    const TShellRun run = Quizconvert(dir.Path(), ShellQuoted(c.Fixture) + " -o bank.dat");
    EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
    std::vector<std::string> out;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    // The counts must agree before the loop indexes the expected lines. This also makes an
    // unlisted warning fail the test, although each line is compared by its beginning only.
    ASSERT_EQ(out.size(), c.Out.size()) << run.Out;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i].starts_with(c.Out[i])) << out[i];
    std::vector<std::string> bank;
    // With status 2 there is no bank to read; the list stays empty and must equal the empty one in
    // the table.
    if (c.Status != 2) {
      // The bank is in Windows-1251 and is decoded for comparison with the texts in the table.
      std::istringstream records(DecodeCp1251(ReadFile(dir.Path() / "bank.dat")));
      // A record: its text, the count of its answers, the answers, a blank line.
      std::string record;
      int lineInRecord = 0;
      for (std::string line; std::getline(records, line);) {
        // getline removes just the "\n". With the "\r" left in place the blank line would not be
        // empty and no record would ever end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
          // A record is taken at its blank line, so the last one counts too only because the bank
          // ends with a blank line, as the bytes in ExitStatuses show.
          bank.push_back(record);
          record.clear();
          lineInRecord = 0;
        } else if (lineInRecord++ != 1) {
          record += (record.empty() ? "" : "|") + line;
        }
      }
    }
    EXPECT_EQ(bank, c.Bank);
  }
}

TEST(Quizconvert, ExitStatuses) {
  TScratchDir dir;
  // An essay question has no answers to put into a bank: beside a good file it is a loss with
  // status 1, alone it leaves nothing to write and gives 2.
  WriteFile(dir.Path() / "essay.gift", "Q {}\n");
  WriteFile(dir.Path() / "bank.dat", "old");
  WriteFile(dir.Path() / "ok.gift", "Q {=a ~b}\n");
  // The successful case must stay first: the loop passes over it, and cases[0] is run by itself at
  // the end.
  const struct {
    const char* Arguments;
    int Status;
    const char* Out;  // what the output holds
  } cases[] = {
      {"ok.gift -o bank.dat", 0, "записано 1 вопрос"},
      {"ok.gift essay.gift -o bank.dat", 1, "essay.gift:1: предупреждение"},
      {"essay.gift -o bank.dat", 2, "банк не записан"},
      {"missing.gift -o bank.dat", 2, "missing.gift:1: ошибка: файл не читается: файл не найден"},
      {"--from aiken ok.gift -o bank.dat", 2, "строки ANSWER"},
      {"--from csv essay.gift -o bank.dat", 2, "нет ответов"},
      {"ok.gift", 2, ""},
      {"-o bank.dat", 2, ""},
      {"--from word ok.gift -o bank.dat", 2, ""},
      {"ok.gift --bogus -o bank.dat", 2, ""},
      {"ok.gift --to pdf -o x", 2, ""},
      {"ok.gift essay.gift --to gift -o x", 2, ""},
  };
  for (const auto& c : cases) {
    if (c.Status == 0) continue;
    // Put back before each run, since the case with status 1 writes a real bank over it and the
    // next check would then compare with the wrong bytes.
    WriteFile(dir.Path() / "bank.dat", "old");
    const TShellRun run = Quizconvert(dir.Path(), c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << c.Arguments << "\n" << run.Out << run.Err;
    // An empty text is found in any output, so the usage cases are judged by their status and by
    // the bank left alone.
    EXPECT_NE(run.Out.find(c.Out), std::string::npos) << c.Arguments << "\n" << run.Out;
    if (c.Status == 2) {
      EXPECT_EQ(ReadFile(dir.Path() / "bank.dat"), "old") << c.Arguments;
    }
  }
  const TShellRun ok = Quizconvert(dir.Path(), cases[0].Arguments);
  EXPECT_EQ(ok.Status, 0) << ok.Out;
  // The exact form of a record: the right answer first, CRLF after each line, and a blank line to
  // close it. The old content is replaced, not added to.
  EXPECT_EQ(ReadFile(dir.Path() / "bank.dat"), "Q\r\n2\r\na\r\nb\r\n\r\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "TESTINFO.DAT"));
}

TEST(Quizconvert, ExportsABankAndReadsItBack) {
  TScratchDir dir;
  // Everything below starts from this bank, so there is no point in going on without it.
  ASSERT_EQ(Quizconvert(dir.Path(), Fixture("clean.gift") + " -o bank.dat").Status, 0);
  for (const char* format : {"gift", "moodle-xml"}) {
    SCOPED_TRACE(format);
    const TShellRun out =
        Quizconvert(dir.Path(), std::string("bank.dat --to ") + format + " -o out.txt");
    EXPECT_EQ(out.Status, 0) << out.Out << out.Err;
    EXPECT_EQ(out.Out, "в out.txt выгружено 9 вопросов\n");
    // Both formats are written to the same .txt name and read back without --from, so the name
    // cannot tell the converter which of them it has.
    const TShellRun back = Quizconvert(dir.Path(), "out.txt -o back.dat");
    EXPECT_EQ(back.Status, 0) << back.Out;
    // Compared byte for byte, so the order of questions and answers must survive the round trip as
    // well as the texts.
    EXPECT_EQ(ReadFile(dir.Path() / "back.dat"), ReadFile(dir.Path() / "bank.dat"));
  }
  // On export the title goes into the file as a GIFT category instead of into a catalogue.
  const TShellRun category = Quizconvert(dir.Path(), "bank.dat --to gift --title 'Кат' -o c.gift");
  EXPECT_EQ(category.Status, 0);
  EXPECT_NE(ReadFile(dir.Path() / "c.gift").find("$CATEGORY: Кат\n"), std::string::npos);
  const TShellRun missing = Quizconvert(dir.Path(), "none.dat --to gift -o x.gift");
  EXPECT_EQ(missing.Status, 2);
  // An unreadable bank is reported on the error stream here, while an unreadable file to import is
  // named in the ordinary output, as ExitStatuses expects.
  EXPECT_NE(missing.Err.find("файл не найден"), std::string::npos) << missing.Err;
}

// The guide's examples: a block below "<!-- convert: NAME -->" converts with nothing
// lost; one below "<!-- convert-lossy: NAME -->" loses what the next block shows.
TEST(Quizconvert, TeachersGuideExamplesConvertAsTheGuideSays) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(fs::path(QUIZKIT_SOURCE_DIR) / "docs/ru/teachers.md"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Takes the index of an opening fence and returns the text up to the closing one, with the
  // closing fence's index. The opening line is skipped unread; without a closing fence the index
  // returned is the number of lines.
  const auto block = [&](size_t fence) {
    std::string text;
    size_t i = fence + 1;
    for (; i < lines.size() && lines[i] != "```"; ++i) text += lines[i] + "\n";
    return std::make_pair(text, i);
  };
  int examples = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool lossy = lines[i].starts_with("<!-- convert-lossy: ");
    if (!lossy && !lines[i].starts_with("<!-- convert: ")) continue;
    // The name lies between the first ": " and the last " -->". In "<!-- convert: demo.gift -->"
    // these are at 12 and 23, so nine characters are taken from 14: "demo.gift".
    const std::string name =
        lines[i].substr(lines[i].find(": ") + 2, lines[i].rfind(" -->") - lines[i].find(": ") - 2);
    SCOPED_TRACE(name);
    ++examples;
    TScratchDir dir;
    // The opening fence must stand right below the marker, with no blank line between.
    const auto [text, end] = block(i + 1);
    WriteFile(dir.Path() / name, text);
    // The bank is named after the example, "demo.gift" to "demo.dat". The guide's lossy output is
    // compared whole, so any bank name in it has to follow this rule.
    const std::string bank = fs::path(name).stem().string() + ".dat";
    const TShellRun run = Quizconvert(dir.Path(), ShellQuoted(name) + " -o " + bank);
    EXPECT_EQ(run.Status, lossy ? 1 : 0) << run.Out << run.Err;
    if (lossy) {
      // From the closing fence, one line is skipped, and the next must open the block with the
      // expected output.
      ASSERT_LT(end + 2, lines.size());
      EXPECT_EQ(run.Out, block(end + 2).first);
    }
    // Goes on after the example, so that its own text is not searched for markers.
    i = end;
  }
  // Without this count a change in the markers' form would leave the loop with nothing to do and
  // the test passing. It has to be changed together with the number of examples in the guide.
  EXPECT_EQ(examples, 5);
}

TEST(Quizconvert, HelpAndVersion) {
  const TShellRun help = Quizconvert(".", "--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.Out.starts_with("использование: quizconvert")) << help.Out;
  const TShellRun version = Quizconvert(".", "--version");
  EXPECT_EQ(version.Status, 0);
  // Compared whole, while the help is compared by its beginning so that its text can grow.
  EXPECT_EQ(version.Out, "quizconvert " QUIZKIT_VERSION "\n");
}

}  // namespace
