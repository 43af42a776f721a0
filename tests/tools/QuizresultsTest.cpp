// SPDX-License-Identifier: GPL-3.0-or-later
// quizresults as a teacher runs it, on a fixed journal with broken records in it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/journal/ReadRecords.h"
#include "kit/report/RecordWarning.h"
#include "tests/common/ShellOutput.h"
#include "tests/common/SkipOrFail.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/report/ResultsFixture.h"

namespace fs = std::filesystem;

namespace {

using TRun = TShellRun;

// Runs quizresults with these arguments (already quoted) in a directory.
TRun RunQuizresults(const fs::path& directory, const std::string& arguments) {
  // The variable is removed from the environment so that a value set on the machine running the
  // tests cannot change the outcome.
  return RunShell(directory,
                  "env -u QUIZKIT_RESULTS " + ShellQuoted(QUIZRESULTS_PATH) + " " + arguments);
}

TEST(Quizresults, PrintsTheTableAndNamesEveryBrokenRecord) {
  TScratchDir kit;
  WriteFixedJournal(kit.Path() / "Results");
  // Without a directory: the kit's journal in the current directory, in any case.
  const TRun run = RunQuizresults(kit.Path(), "");
  // Broken records give status 1, but the table of the readable ones is still printed.
  EXPECT_EQ(run.Status, 1) << run.Err;
  for (const char* broken : kBrokenFiles) {
    EXPECT_NE(run.Err.find(std::string(broken) + ": запись пропущена: "), std::string::npos)
        << broken << "\n"
        << run.Err;
  }
  // The number of lines is fixed, so one more warning fails the test even when each broken file is
  // named.
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 5) << run.Err;
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 7) << run.Out;
  EXPECT_TRUE(run.Out.starts_with("Ученик")) << run.Out;
  // The spaces are part of the check: the columns are padded to a width. The table shows the day
  // alone, while the CSV file below has the time too.
  EXPECT_NE(run.Out.find("Иванов Пётр      7А     Дроби             02.09.2024  35 из 35  100%"),
            std::string::npos)
      << run.Out;
}

TEST(Quizresults, WritesCsvWithFiltersAndScale) {
  TScratchDir kit;
  WriteFixedJournal(kit.Path() / "results");
  // With the broken records gone, the run can end with status 0 and an empty error stream.
  // remove_all would take a directory as well as a file.
  for (const char* broken : kBrokenFiles) fs::remove_all(kit.Path() / "results" / broken);
  // The filters are in lower case, the records have "7А" and "Дроби", so case must not matter. On
  // the scale 90,80,70 the 100 percent earn a 5 and the 85 a 4.
  const TRun run =
      RunQuizresults(kit.Path(), "--class 7a --test дроби --scale 90,80,70 --csv out.csv results");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // The whole file is compared, with its byte order mark, semicolons and CRLF. The percentage is
  // rounded down: 30 of 35 is 85.7 and stands as 85.
  EXPECT_EQ(ReadFile(kit.Path() / "out.csv"),
            "\xEF\xBB\xBF"
            "Ученик;Класс;Тест;Дата;Верно;Отвечено;Вопросов;Процент;Оценка;Состояние\r\n"
            "Иванов Пётр;7А;Дроби;02.09.2024 10:00;35;35;35;100;5;закончен\r\n"
            "Петрова Анна;7А;Дроби;02.09.2024 10:05;30;35;35;85;4;закончен\r\n");
  // The same day as the table prints it; a filter that takes nothing says so.
  const TRun since = RunQuizresults(kit.Path(), "--since 03.09.2024 results");
  EXPECT_EQ(since.Status, 0) << since.Err;
  EXPECT_EQ(std::count(since.Out.begin(), since.Out.end(), '\n'), 4) << since.Out;
  const TRun none = RunQuizresults(kit.Path(), "--class 9В --csv none.csv results");
  // A filter that matches no record gives status 1 with a message, and the file asked for is
  // written all the same.
  EXPECT_EQ(none.Status, 1);
  EXPECT_NE(none.Err.find("не подошла ни одна запись"), std::string::npos) << none.Err;
  EXPECT_TRUE(fs::exists(kit.Path() / "none.csv"));
}

TEST(Quizresults, RecordsWithTheClassServersQuestionOnScreenReportAsBefore) {
  TScratchDir kit;
  // Two journals from the same fixture; the second gets the additional keys, and the two reports
  // must then be the same.
  WriteFixedJournal(kit.Path() / "old");
  WriteFixedJournal(kit.Path() / "new");
  for (const auto& entry : fs::directory_iterator(kit.Path() / "new")) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadFile(entry.path());
    const size_t open = bytes.find('{');
    // A file with no brace has no object to add keys to and stays as it was, the same in both
    // journals.
    if (open == std::string::npos) continue;
    // The keys go in right after the first brace. The comma at the end joins them to the key that
    // follows, so this needs an object that is not empty.
    bytes.insert(open + 1, "\"shown_question\": 3, \"shown_slot\": 1,");
    // Written when the record was, or the report would say it was changed since.
    const fs::file_time_type written = fs::last_write_time(entry.path());
    WriteFile(entry.path(), bytes);
    fs::last_write_time(entry.path(), written);
  }
  const TRun before = RunQuizresults(kit.Path(), "--csv old.csv old");
  const TRun after = RunQuizresults(kit.Path(), "--csv new.csv new");
  // The fixed journal keeps its broken records, so the status is compared with that of the other
  // run and not with 0.
  EXPECT_EQ(after.Status, before.Status);
  EXPECT_EQ(after.Out, before.Out);
  EXPECT_EQ(ReadFile(kit.Path() / "new.csv"), ReadFile(kit.Path() / "old.csv"));
  // Two empty files would also be equal; this makes sure that there was something to compare.
  EXPECT_FALSE(ReadFile(kit.Path() / "old.csv").empty());
}

TEST(Quizresults, BadUsageAndUnreadableFolders) {
  TScratchDir kit;
  fs::create_directory(kit.Path() / "results");
  // 2 stands for bad usage, such as a scale that does not descend, a month 13, --group without
  // --setup-folder or two folders; 3 for a journal that is not there; 4 for a report that cannot
  // be written. An empty journal is no failure.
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
      {"--version", 0},
      {"--group staff", 2},
      {"results results", 2},
      {"missing", 3},
      {"--csv /nonexistent/dir/out.csv results", 4},
      {"--html /nonexistent/dir/out.html results", 4},
  };
  for (const auto& c : cases) {
    const TRun run = RunQuizresults(kit.Path(), c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << c.Arguments << "\n" << run.Err;
    // From 2 up the user gets no report, so the error stream must say why; the wording is left to
    // other tests.
    if (c.Status >= 2) {
      EXPECT_FALSE(run.Err.empty()) << c.Arguments;
    }
  }
}

TEST(Quizresults, SpeaksRussianAndNamesWhatItDoesNotKnow) {
  TScratchDir kit;
  // The directory is empty: help and version must work without a journal.
  const TRun help = RunQuizresults(kit.Path(), "--help");
  EXPECT_TRUE(help.Out.starts_with("Использование: quizresults")) << help.Out;
  EXPECT_NE(help.Out.find("--xlsx"), std::string::npos);
  const TRun version = RunQuizresults(kit.Path(), "--version");
  EXPECT_EQ(version.Out, "quizresults " QUIZKIT_VERSION "\n");
  const TRun unknown = RunQuizresults(kit.Path(), "--frobnicate");
  EXPECT_NE(unknown.Err.find("неизвестный параметр «--frobnicate»"), std::string::npos)
      << unknown.Err;
}

// A journal with one record of every size a pupil can make.
TEST(Quizresults, AHugeNameCostsNeitherTimeNorMemoryAndAHugeFileIsNamedSo) {
  TScratchDir kit;
  const fs::path journal = kit.Path() / "results";
  fs::create_directories(journal);
  // These 99 and the record with the huge name make 100 rows, which with the header are the 101
  // lines counted in the CSV file below.
  for (int i = 0; i < 99; ++i) {
    const TJournalRecord record =
        PupilRecord("Ученик " + std::to_string(i), "7А", "Дроби", "2024-09-02T10:00:00+03:00", 20);
    WriteFile(journal / ("r" + std::to_string(i) + ".json"), RecordJson(record));
  }
  TJournalRecord huge = PupilRecord("NAME", "7А", "Дроби", "2024-09-02T10:00:00+03:00", 20);
  std::string json = RecordJson(huge);
  // The name is put into the finished JSON text: 60 << 20 is 62,914,560 letters. The first "NAME"
  // found is replaced, so the placeholder must not occur earlier in the record.
  json.replace(json.find("NAME"), 4, std::string(60 << 20, 'x'));
  WriteFile(journal / "huge-name.json", json);
  // Past any record's size.
  std::ofstream(journal / "huge-file.json").seekp((100 << 20) - 1) << '}';
  const TRun limited = RunQuizresults(kit.Path(), "--csv out.csv --html out.html results");
  EXPECT_EQ(limited.Status, 1) << limited.Err;
  // The file is 100 << 20, or 104,857,600, bytes long, made by writing one byte at its far end. It
  // is skipped for its size and is the reason for status 1; the huge name is reported as a row.
  EXPECT_NE(limited.Err.find("huge-file.json: запись пропущена: файл слишком велик"),
            std::string::npos)
      << limited.Err;
  const std::string csv = ReadFile(kit.Path() / "out.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 101);
  // A name that is cut ends in an ellipsis which counts towards the limit: kMaxNameLetters - 1
  // letters and then the sign.
  EXPECT_NE(csv.find(std::string(kMaxNameLetters - 1, 'x') + "…;"), std::string::npos);
  // Less than one MiB, so the name of 60 MiB cannot have been copied whole into the page.
  EXPECT_LT(ReadFile(kit.Path() / "out.html").size(), size_t{1} << 20);
}

TEST(Quizresults, LeftoverRecordsAndTamperingAreReported) {
  TScratchDir kit;
  const fs::path journal = kit.Path() / "results";
  fs::create_directories(journal);
  // Set by chmod because the mode of a created directory depends on the umask. Everyone may write
  // here and the sticky bit is off, which the warning checked below must mention.
  chmod(journal.c_str(), 0777);
  // A run whose runner was killed before it renamed its record, on another machine.
  const TJournalRecord left =
      PupilRecord("Оставленный", "7А", "Дроби", "2024-09-02T10:00:00+03:00", 20);
  // The final name with a dot in front and ".tmp" behind; without these two it is the name the
  // record must have after the run.
  const fs::path temporary = journal / ".20240902T070000Z-other-pc-77-1-0000abcd.json.tmp";
  WriteFile(temporary, RecordJson(left));
  // Five minutes back, so that it does not look like a record being written at this moment.
  fs::last_write_time(temporary, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  // A record whose file is not its pupil's.
  TJournalRecord forged =
      PupilRecord("Подменённый", "7А", "Дроби", "2024-09-02T10:00:00+03:00", 35);
  // The file belongs to the account running the test, while the record names another user. The
  // check depends on that account having a different name.
  forged.User = "someone-else";
  WriteFile(journal / "forged.json", RecordJson(forged));

  const TRun run = RunQuizresults(kit.Path(), "results");
  // A record put back and the warnings leave the status at 0: unlike a broken record, none of
  // these was skipped.
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(fs::exists(journal / "20240902T070000Z-other-pc-77-1-0000abcd.json"));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_NE(run.Err.find("возвращена на место"), std::string::npos) << run.Err;
  EXPECT_NE(run.Out.find("Оставленный"), std::string::npos) << run.Out;
  EXPECT_NE(run.Err.find("бит sticky не стоит"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("forged.json: внимание: файл принадлежит пользователю"), std::string::npos)
      << run.Err;
  // The warning is looked for from the pupil's row onwards, so one printed above that row would
  // not count.
  const size_t forgedRow = run.Out.find("Подменённый");
  ASSERT_NE(forgedRow, std::string::npos);
  EXPECT_NE(run.Out.find("ВНИМАНИЕ: файл принадлежит пользователю", forgedRow), std::string::npos)
      << run.Out;
}

// The teacher sees which pupils have seen their mistakes, in every form the runs are
// listed in; a record without the key, or one saying no, reads as before.
TEST(Quizresults, RunsWhoseMistakesWereShownAreMarked) {
  const struct {
    const char* Pupil;
    int MistakesShown;
    const char* Status;
    // Expected as a whole cell in the table, the CSV file and the page. The 11 answers of the
    // unfinished run come from PupilRecord, which is given 10 here for each pupil.
    const char* State;
  } cases[] = {
      {"Видел Ошибки", 1, kStatusFinished, "закончен, ошибки показаны"},
      {"Не Видел", -1, kStatusFinished, "закончен"},
      {"Не Закончил", -1, kStatusExited, "прерван, отвечено 11 из 35"},
  };
  TScratchDir kit;
  const fs::path journal = kit.Path() / "results";
  fs::create_directories(journal);
  // Numbers the files in the order of the table, so run-0.json is the record with the mistakes
  // shown, read back below.
  int n = 0;
  for (const auto& c : cases) {
    TJournalRecord record =
        PupilRecord(c.Pupil, "7А", "Дроби", "2024-09-02T10:00:00+03:00", 10, c.Status);
    record.MistakesShown = c.MistakesShown;
    const fs::path file = journal / ("run-" + std::to_string(n++) + ".json");
    WriteFile(file, RecordJson(record));
    // Written when the run ended, or the report would say it was changed since.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 3));
  }
  // Makes sure that the key really is in the file; otherwise the report would be tested on a
  // record that does not have it.
  const std::string bytes = ReadFile(journal / "run-0.json");
  EXPECT_NE(bytes.find("\"mistakes_shown\": 1"), std::string::npos) << bytes;

  const TRun run = RunQuizresults(kit.Path(), "--csv out.csv --html out.html results");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string csv = ReadFile(kit.Path() / "out.csv");
  const std::string html = ReadFile(kit.Path() / "out.html");
  for (const auto& c : cases) {
    std::istringstream table(run.Out);
    std::string row;
    // Reads on to the row with the pupil. The body is empty because the condition does the work;
    // if no row matches, the assertion after it stops the test.
    while (std::getline(table, row) && row.find(c.Pupil) == std::string::npos) {
    }
    ASSERT_NE(row.find(c.Pupil), std::string::npos) << c.Pupil << "\n" << run.Out;
    // The state is the last column, and the two spaces before it make the match a whole cell:
    // "закончен" does not pass where "закончен, ошибки показаны" is printed. The separators and
    // tags below serve the same purpose.
    EXPECT_TRUE(row.ends_with(std::string("  ") + c.State)) << c.Pupil << ": " << row;
    EXPECT_NE(csv.find(std::string(";") + c.State + "\r\n"), std::string::npos) << c.Pupil << "\n"
                                                                                << csv;
    EXPECT_NE(html.find(std::string(">") + c.State + "<"), std::string::npos) << c.Pupil << "\n"
                                                                              << html;
  }
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
  const std::string shown = "ошибки показаны";
  // First and last place are the same, so the words occur no more than once; that they occur at
  // all was checked in the loop.
  EXPECT_EQ(run.Out.find(shown), run.Out.rfind(shown)) << "one run was shown its mistakes";
}

TEST(Quizresults, SetsUpADropBoxFolder) {
  TScratchDir kit;
  const fs::path folder = kit.Path() / "results";
  // The folder does not exist yet: the option has to create it as well as set its mode.
  const TRun run = RunQuizresults(kit.Path(), "--setup-folder results");
  EXPECT_EQ(run.Status, 0) << run.Err;
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // The mask keeps the special bits. 01733 lets the owner do everything and lets others enter and
  // add files but not list them; the sticky bit keeps users from removing one another's files.
  EXPECT_EQ(info.st_mode & 07777, 01733u);
  EXPECT_EQ(info.st_uid, geteuid());
  // The check for unsuitable folders must find nothing to say about a folder the program has set
  // up itself.
  EXPECT_TRUE(FolderWarning(folder).empty());

  // For one group's pupils only: the folder takes the group, and so do the records.
  const group* own = getgrgid(getegid());
  // The test's own group is used because an ordinary user may give a folder to a group of theirs.
  // It needs an entry in the group database, as its name is passed on.
  ASSERT_NE(own, nullptr);
  const TRun grouped =
      RunQuizresults(kit.Path(), "--setup-folder class7 --group " + ShellQuoted(own->gr_name));
  EXPECT_EQ(grouped.Status, 0) << grouped.Err;
  ASSERT_EQ(stat((kit.Path() / "class7").c_str(), &info), 0);
  // 03730 shuts out everyone outside the group. Beside the sticky bit it has the setgid bit,
  // through which new files take the folder's group.
  EXPECT_EQ(info.st_mode & 07777, 03730u);
  EXPECT_EQ(RunQuizresults(kit.Path(), "--setup-folder x --group no-such-group-here").Status, 3);
  WriteFile(kit.Path() / "file", "");
  // A name already taken by a plain file cannot become the folder and gives 3, as does an unknown
  // group.
  EXPECT_EQ(RunQuizresults(kit.Path(), "--setup-folder file").Status, 3);
}

// A finished run of 35 answers: the filler questions right as often as told, then the
// three questions the teacher should look at.
TJournalRecord ItemsRun(const std::string& pupil, int fillerRight, bool keyRight,
                        const std::string& neverChosen, const char* status = kStatusFinished) {
  // The common fields come from PupilRecord. Its answers are thrown away, and the totals are
  // worked out again from the new ones.
  TJournalRecord record = PupilRecord(pupil, "7А", "Дроби", "2024-09-02T10:00:00+03:00", 0, status);
  record.Answers.clear();
  for (int i = 0; i < 32; ++i) {
    const bool right = i < fillerRight;
    // The first fillerRight questions are right and the rest wrong. The last field is left out
    // here but is 4 in the three questions below, which is why those get a random guess of 25.00
    // and these none.
    record.Answers.push_back({"Пример " + std::to_string(i), "да", right ? "да" : "нет", right, 1});
  }
  // Strong pupils miss it, weak ones do not: a wrong key.
  record.Answers.push_back({"Ключ", "1/2", keyRight ? "1/2" : "2/4", keyRight, 1, 4});
  // The answer passed in is recorded as wrong whatever it is, so a caller must not pass "7".
  record.Answers.push_back({"Никто", "7", neverChosen, false, 1, 4});
  record.Answers.push_back({"Все", "3", "3", true, 1, 4});
  // The three special questions are at 32 to 34, so an unfinished run keeps ten filler answers and
  // none of them.
  if (std::string(status) != kStatusFinished) record.Answers.resize(10);
  // Counted after the cut, so that the totals agree with the answers in the record.
  record.Answered = static_cast<int32_t>(record.Answers.size());
  record.Correct =
      static_cast<int32_t>(std::count_if(record.Answers.begin(), record.Answers.end(),
                                         [](const TJournalAnswer& a) { return a.Right; }));
  record.Errors = record.Answered - record.Correct;
  // Always out of 35, also for an unfinished run, and rounded down: 33 right answers give 94.
  record.Percent = record.Correct * 100 / 35;
  return record;
}

TEST(Quizresults, ItemsShowEachQuestionsFiguresAndFlagsInRussian) {
  TScratchDir kit;
  fs::create_directories(kit.Path() / "results");
  // The two strong runs miss "Ключ" and the two weak ones get it, which gives half right with a
  // negative discrimination. "Никто" is answered "5" three times and "6" once in the finished
  // runs.
  TJournalRecord records[] = {
      ItemsRun("Сильный", 32, false, "5"), ItemsRun("Крепкий", 30, false, "5"),
      ItemsRun("Слабый", 10, true, "6"), ItemsRun("Слабее", 5, true, "5"),
      // Unfinished: counted, "Все" would no longer be answered right by everyone.
      ItemsRun("Ушедший", 0, false, "5", kStatusExited)};
  // Index 9 is the last answer left after the cut to ten. If this run were counted, the answers to
  // "Все" would no longer read "3=4".
  records[4].Answers[9] = {"Все", "3", "4", false, 1, 4};
  for (size_t i = 0; i < std::size(records); ++i) {
    WriteFile(kit.Path() / "results" / ("r" + std::to_string(i) + ".json"), RecordJson(records[i]));
  }
  const TRun run = RunQuizresults(kit.Path(), "--items --csv items.csv --html items.html results");
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Five records are in the folder; the unfinished one must not be among the runs counted.
  EXPECT_NE(run.Out.find("Тест «Дроби», банк 000000000000…: законченных прохождений 4\n"),
            std::string::npos)
      << run.Out;
  // The Russian decimal comma: 4 runs of 33, 31, 12 and 7 right answers.
  EXPECT_NE(run.Out.find("среднее 59,29%"), std::string::npos) << run.Out;
  // The lines expected right below each question: the right answer with its count, even when that
  // is 0, then the wrong ones, then the flags.
  const struct {
    const char* Question;
    const char* Flags;
  } kFlags[] = {
      {"Никто",
       "    ответы: 7=0 | 5=3 | 6=1\n    ! большинство ошибается\n"
       "    ! неверный ответ «5» выбирают чаще верного\n"},
      {"Ключ",
       "    ответы: 1/2=2 | 2/4=2\n"
       "    ! сильные ученики ошибаются чаще слабых: проверьте ключ\n"},
      {"Все", "    ответы: 3=4\n    ! все отвечают верно\n"},
  };
  for (const auto& row : kFlags) {
    // The two spaces on each side match a cell of the table, so that the same word inside another
    // text is not taken for the question.
    const size_t line = run.Out.find(std::string("  ") + row.Question + "  ");
    ASSERT_NE(line, std::string::npos) << row.Question << "\n" << run.Out;
    const size_t next = run.Out.find('\n', line) + 1;
    // As many characters are taken as are expected, so the lines must come directly below the
    // question and in this order.
    EXPECT_EQ(run.Out.substr(next, std::string(row.Flags).size()), row.Flags) << run.Out;
  }
  // The hardest first: nobody answers "Никто".
  EXPECT_LT(run.Out.find("  Никто  "), run.Out.find("  Ключ  ")) << run.Out;

  // The file for --items has its own form: English column names, commas and a decimal point,
  // unlike the semicolons of the report on pupils.
  const std::string csv = ReadFile(kit.Path() / "items.csv");
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBFtest,question,shown,facility,sd,random_guess,discrimination,"
                      "efficiency,chosen\r\n",
                      0),
            0u)
      << csv;
  // The second table follows the first after a blank line. Its mean is (33 + 31 + 12 + 7) / 4 =
  // 20.75 right answers, which is 59.29 percent of 35.
  EXPECT_NE(csv.find("\r\n\r\ntest,runs,mean,sd,skewness,kurtosis,alpha,error_ratio,"
                     "standard_error\r\nДроби,4,59.29,"),
            std::string::npos)
      << csv;
  // The filler says nothing of its answers' count: no guess; a negative figure stays a
  // number, not a guarded text.
  EXPECT_NE(csv.find("Дроби,Никто,4,0.00,0.00,25.00,,,7=0 | 5=3 | 6=1\r\n"), std::string::npos)
      << csv;
  // Two right and two wrong: the mean is 50, and the deviation divides by one less than the runs,
  // the root of 10000 / 3, or 57.74. The minus comes from the strong pupils missing it.
  EXPECT_NE(csv.find("Дроби,Ключ,4,50.00,57.74,25.00,-"), std::string::npos) << csv;
  // All four finished runs have this one right, the weakest having its first five right. With no
  // spread in the results, the discrimination and efficiency fields stay empty.
  EXPECT_NE(csv.find("Дроби,Пример 0,4,100.00,0.00,,,,да=4\r\n"), std::string::npos) << csv;

  const std::string html = ReadFile(kit.Path() / "items.html");
  EXPECT_NE(html.find("<h2>Статистика вопросов</h2>"), std::string::npos);
  // The page puts the hardest question in its first row, marks the row as flagged and writes the
  // figures with a comma.
  EXPECT_NE(html.find("<tr class=\"flagged\"><td class=\"n\">1</td><td>Никто</td><td>7</td>"
                      "<td class=\"n\">4</td><td class=\"n\">0,00</td>"),
            std::string::npos)
      << html;

  // Without --items, the report is as it was.
  const TRun plain = RunQuizresults(kit.Path(), "--csv plain.csv --html plain.html results");
  // The same journal again, to show that the statistics come from the option and not from what the
  // records hold.
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_EQ(plain.Out.find("законченных прохождений"), std::string::npos) << plain.Out;
  EXPECT_EQ(ReadFile(kit.Path() / "plain.html").find("Статистика вопросов"), std::string::npos);
  EXPECT_EQ(ReadFile(kit.Path() / "plain.csv").rfind("\xEF\xBB\xBFУченик;", 0), 0u);
}

TEST(Quizresults, ItemsOfNoFinishedRunAndBadUsage) {
  TScratchDir kit;
  fs::create_directories(kit.Path() / "results");
  // The one record is of an unfinished run, so the journal is not empty but has nothing to count.
  WriteFile(kit.Path() / "results" / "r.json",
            RecordJson(ItemsRun("Ушедший", 0, false, "5", kStatusExited)));
  const TRun none = RunQuizresults(kit.Path(), "--items --csv none.csv results");
  EXPECT_EQ(none.Status, 0) << none.Err;
  EXPECT_NE(none.Out.find("Нет законченных прохождений"), std::string::npos) << none.Out;
  const std::string csv = ReadFile(kit.Path() / "none.csv");
  // Both headers are written even with no questions: the first is followed at once by the blank
  // line and the second.
  EXPECT_NE(csv.find("chosen\r\n\r\ntest,runs,"), std::string::npos) << csv;
  const TRun setup = RunQuizresults(kit.Path(), "--items --setup-folder x");
  EXPECT_EQ(setup.Status, 2);
  EXPECT_NE(setup.Err.find("--items"), std::string::npos) << setup.Err;
  // The options are refused together before anything is done, so the folder must not have been
  // created.
  EXPECT_FALSE(fs::exists(kit.Path() / "x"));
}

// The workbook is judged by what openpyxl reads from it and not by its bytes; the macro handles a
// machine where that library cannot be imported.
TEST(Quizresults, WritesASpreadsheetThatASpreadsheetReaderReads) {
  // Debian's own Python, which python3-openpyxl goes with.
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(
      std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") == 0, "python3-openpyxl");
  TScratchDir kit;
  WriteFixedJournal(kit.Path() / "results");
  const TRun run = RunQuizresults(kit.Path(), "--xlsx out.xlsx --csv out.csv results");
  EXPECT_EQ(run.Status, 1) << run.Err;  // the broken records of the fixed journal
  // Every sheet as "sheet|frozen|widths>0" then its rows, cells joined by ';'.
  const std::string script =
      "import openpyxl, sys\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "for sheet in book.worksheets:\n"
      "    widths = all((sheet.column_dimensions[c].width or 0) > 5 for c in 'ABCDEFGHIJ')\n"
      "    print('%s|%s|%s' % (sheet.title, sheet.freeze_panes, widths))\n"
      "    for row in sheet.iter_rows(values_only=True):\n"
      "        print(';'.join('' if v is None else (type(v).__name__ + ':' + str(v)) for v in "
      "row))\n";
  // The script goes into a file, so its quotes need no care in the shell. It prints each value
  // with its Python type, which tells the number "int:35" from the text "str:35", and an empty
  // cell as nothing.
  WriteFile(kit.Path() / "read.py", script);
  const TRun read = RunShell(kit.Path(), "/usr/bin/python3 read.py out.xlsx");
  ASSERT_EQ(read.Status, 0) << read.Err;
  // One sheet for a test, named after it. "A2" means that the header row stays in place when
  // scrolling, and "True" that all ten columns, A to J, are wider than 5.
  EXPECT_NE(read.Out.find("Дроби|A2|True\n"
                          "str:Ученик;str:Класс;str:Тест;str:Дата;str:Верно;str:Отвечено;"
                          "str:Вопросов;str:Процент;str:Оценка;str:Состояние\n"
                          "str:Иванов Пётр;str:7А;str:Дроби;str:02.09.2024 10:00;int:35;int:35;"
                          "int:35;int:100;int:5;str:закончен\n"),
            std::string::npos)
      << read.Out;
  // A text that looks like a formula stays a text.
  EXPECT_NE(read.Out.find("str:=HYPERLINK(\"x\");str:7Б"), std::string::npos) << read.Out;
  // An unfinished run: no grade, how far it went.
  EXPECT_NE(read.Out.find(";int:5;int:6;int:35;int:14;;str:прерван, отвечено 6 из 35\n"),
            std::string::npos)
      << read.Out;
  // A test's name with a semicolon in it must come through whole as the sheet's title.
  EXPECT_NE(read.Out.find("География; карты|A2|True\n"), std::string::npos) << read.Out;
  // The same rows as the CSV file.
  const std::string csv = ReadFile(kit.Path() / "out.csv");
  // Without its header the CSV file has a line for each run. The script prints these rows and, for
  // each of the two sheets, a title line and a header row, which are the 2 * 2.
  EXPECT_EQ(std::count(read.Out.begin(), read.Out.end(), '\n'),
            std::count(csv.begin(), csv.end(), '\n') - 1 + 2 * 2);
}

}  // namespace
