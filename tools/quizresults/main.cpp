// SPDX-License-Identifier: GPL-3.0-or-later
// quizresults: the report of a results journal, as a table, a CSV file, a spreadsheet
// or a web page; and the set-up of a journal folder that keeps pupils from each other.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/journal/JournalDirectory.h"
#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalLeftovers.h"
#include "kit/journal/ReadRecords.h"
#include "kit/report/ItemsReport.h"
#include "kit/report/JournalItems.h"
#include "kit/report/RecordWarning.h"
#include "kit/report/Report.h"
#include "tools/quizresults/ResultsXlsx.h"
#include "tools/quizresults/SetupFolder.h"

namespace fs = std::filesystem;

namespace {

// The help text spells out these numbers and their meanings, so a change here needs the same
// change in Usage.
constexpr int kExitOk = 0;
constexpr int kExitSkipped = 1;  // also: the filter took no record
constexpr int kExitUsage = 2;
constexpr int kExitCannotRead = 3;
constexpr int kExitCannotWrite = 4;

void Usage(std::ostream& out) {
  out << "Использование: quizresults [ПАРАМЕТРЫ] [ПАПКА]\n"
         "               quizresults --setup-folder ПАПКА [--group ГРУППА]\n"
         "               quizresults --help | --version\n"
         "\n"
         "Читает все записи журнала результатов в ПАПКЕ (по умолчанию журнал набора тестов\n"
         "в текущей папке, ./results, или папку из QUIZKIT_RESULTS) и выводит таблицу:\n"
         "ученик, класс, тест, дата, верные ответы из 35, процент, оценка, состояние.\n"
         "Временные записи, оставленные прерванной программой, возвращаются на место.\n"
         "\n"
         "  --scale A,B,C      наименьший процент для оценок 5, 4 и 3 (по умолчанию 86,71,51)\n"
         "  --csv ФАЙЛ         записать таблицу ещё и в CSV для LibreOffice Calc или Excel\n"
         "                     (UTF-8 с меткой BOM, поля через «;»)\n"
         "  --xlsx ФАЙЛ        записать таблицу в книгу Excel (.xlsx), по листу на тест\n"
         "  --html ФАЙЛ        записать веб-страницу: таблица, оценки, трудные вопросы\n"
         "  --items            статистика вопросов по законченным тестам вместо таблицы:\n"
         "                     лёгкость, разброс, различение, эффективность, выбранные\n"
         "                     ответы и замечания по каждому вопросу; среднее, разброс,\n"
         "                     альфа Кронбаха и ошибка измерения по каждому тесту. С --csv\n"
         "                     в файл идёт статистика (поля через «,», точка в числах),\n"
         "                     с --html и --xlsx она добавляется к отчёту\n"
         "  --test ТЕКСТ       только тесты, в названии которых есть ТЕКСТ (регистр не важен)\n"
         "  --class КЛАСС      только этот класс («7а», «7 А» и «7a» — один класс)\n"
         "  --since ДАТА       только тесты, начатые в ДАТУ или позже (ДД.ММ.ГГГГ или\n"
         "                     ГГГГ-ММ-ДД)\n"
         "  --setup-folder ПАПКА  создать папку журнала, в которой ученики не могут\n"
         "                     читать, удалять и подменять чужие записи (режим 1733;\n"
         "                     с --group ГРУППА: 3730, писать могут только члены группы)\n"
         "  --help             показать эту справку\n"
         "  --version          показать версию\n"
         "\n"
         "Код возврата: 0 — все записи прочитаны; 1 — какие-то записи испорчены или\n"
         "неизвестной версии и пропущены (каждая названа в сообщении), или под отбор\n"
         "не подошла ни одна запись; 2 — неверные параметры; 3 — папку журнала нельзя\n"
         "прочитать или создать; 4 — файл отчёта нельзя записать.\n";
}

// One line of the program's notes on standard error, after its name, written whole: a
// journal may give a note for each of its records, and the stream writes each piece by
// itself.
void Note(const std::string& line) {
  const std::string whole = "quizresults: " + line + "\n";
  std::cerr.write(whole.data(), static_cast<std::streamsize>(whole.size()));
}

// Returns the exit status so that a parser can report and leave in one statement, as in "return
// UsageError(...)".
int UsageError(const std::string& message) {
  Note(message);
  std::cerr << "Справка: quizresults --help\n";
  return kExitUsage;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the line ends that the formatter chose. A failed open needs no test of its
  // own: it sets the stream's fail state, the write then does nothing, and the check after close
  // reports it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a disk that fills up at the last moment shows in the stream's
  // state only after this call. Testing before it would miss that.
  out.close();
  if (out) return true;
  Note(path + ": не удалось записать файл");
  return false;
}

// What the command line asks for.
struct TArguments {
  // Carries the filter and the grade scale from the options; main adds the folder's warning and
  // WriteReports the time of making.
  TReportHeading Heading;
  // In this and the other texts below, empty means not asked for, so an option given an empty
  // value counts as absent.
  std::string CsvPath;
  std::string HtmlPath;
  std::string XlsxPath;
  // When set, the program sets up this folder and ends without reading a journal.
  std::string SetupFolder;
  std::string Group;
  // Empty after parsing when no folder was named; main then fills in the one it finds.
  std::string Directory;
  bool Items = false;  // the item statistics instead of the class table
};

// One option that takes a value; kExitOk when it was taken, else the exit status.
int TakeValue(std::string_view option, const std::string& value, TArguments* arguments) {
  TRecordFilter& filter = arguments->Heading.Filter;
  // The name is compared first, so the value is parsed as a scale for --scale alone. A good scale
  // falls through the tests below, none of which match it, to kExitOk.
  if (option == "--scale" && !ParseGradeScale(value, &arguments->Heading.Scale)) {
    return UsageError("--scale " + value +
                      ": нужны три числа от 0 до 100 по убыванию, например 86,71,51");
  }
  if (option == "--since") {
    // Keeps what ParseDate returns, not the text typed, and takes an empty result as a date it
    // could not read.
    filter.Since = ParseDate(value);
    if (filter.Since.empty()) {
      return UsageError("--since " + value + ": нужна дата ДД.ММ.ГГГГ или ГГГГ-ММ-ДД");
    }
  }
  if (option == "--csv") arguments->CsvPath = value;
  if (option == "--html") arguments->HtmlPath = value;
  if (option == "--xlsx") arguments->XlsxPath = value;
  if (option == "--test") filter.Test = value;
  if (option == "--class") filter.Class = value;
  if (option == "--setup-folder") arguments->SetupFolder = value;
  if (option == "--group") arguments->Group = value;
  return kExitOk;
}

// The command line read into arguments; an exit status when the program ends here (help,
// version or a usage error), else nothing.
std::optional<int> ParseArguments(const std::vector<std::string_view>& args,
                                  TArguments* arguments) {
  // Arguments are handled strictly left to right, and the first that ends the program wins:
  // "--help --bad" prints the help, while "--bad --help" is a usage error. An option given twice
  // keeps its later value.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return kExitOk;
    }
    if (arg == "--items") {
      arguments->Items = true;
      continue;
    }
    if (arg == "--version") {
      std::cout << "quizresults " QUIZKIT_VERSION "\n";
      return kExitOk;
    }
    // Must name the same options as TakeValue. One missing here is refused as unknown, and one
    // missing there would be accepted and its value dropped without a word.
    const bool takesValue = arg == "--scale" || arg == "--csv" || arg == "--html" ||
                            arg == "--xlsx" || arg == "--test" || arg == "--class" ||
                            arg == "--since" || arg == "--setup-folder" || arg == "--group";
    if (takesValue) {
      // The next argument is taken as the value whatever it looks like, and ++i steps over it: in
      // "--class 7а results" the loop goes on at "results". An option at the very end has no value
      // to take.
      if (i + 1 >= args.size()) return UsageError(std::string(arg) + ": нужно значение");
      const int status = TakeValue(arg, std::string(args[++i]), arguments);
      if (status != kExitOk) return status;
      continue;
    }
    // A single "-" is not an option and goes on to be taken as a folder's name.
    if (arg.starts_with("-") && arg.size() > 1) {
      return UsageError("неизвестный параметр «" + std::string(arg) + "»");
    }
    if (!arguments->Directory.empty()) {
      return UsageError("назовите одну папку журнала, а не «" + arguments->Directory + "» и «" +
                        std::string(arg) + "»");
    }
    arguments->Directory = arg;
  }
  // Pairs of options are checked after the loop, so their order on the command line does not
  // matter.
  if (arguments->Items && !arguments->SetupFolder.empty()) {
    return UsageError("--items: не вместе с --setup-folder");
  }
  if (!arguments->Group.empty() && arguments->SetupFolder.empty()) {
    return UsageError("--group: только вместе с --setup-folder");
  }
  return std::nullopt;
}

// The report is filled in either way: on success it goes to standard output, on failure to
// standard error with status 3, which the help gives for a folder that cannot be read or created.
int SetUpFolder(const TArguments& arguments) {
  std::string report;
  if (!SetUpJournalFolder(arguments.SetupFolder, arguments.Group, &report)) {
    Note(report);
    return kExitCannotRead;
  }
  std::cout << report << "\n";
  return kExitOk;
}

// Runs whose writer was killed before it renamed the record: the record is whole. True
// when one had to be skipped.
bool RecoverLeftovers(const std::string& directory) {
  bool skippedAny = false;
  const TLeftoverScope scope{
      .Host = ThisHostName(), .Now = std::chrono::system_clock::now(), .OtherHosts = true};
  // A recovered record is named by its place in the journal and leaves the exit status alone. One
  // that stays behind is named by its temporary path, with the reason, and makes the run end with
  // status 1.
  for (const TLeftoverRecord& leftover : RecoverLeftoverRecords(directory, scope)) {
    if (leftover.Recovered) {
      Note(leftover.Record.string() +
           ": запись, оставленная прерванной программой под временным именем, возвращена "
           "на место");
    } else {
      skippedAny = true;
      Note(leftover.Temporary.string() + ": временная запись пропущена: " + leftover.Why);
    }
  }
  return skippedAny;
}

// What the journal gave the report.
struct TReadReport {
  std::vector<TReportRow> Rows;
  TQuestionCounter Questions;
  TJournalItemCounter Items;  // counted only with --items
  bool SkippedAny = false;
};

// The rows and question counts of the records that pass the filter, each record's
// warning and each skipped file told on standard error. False when the folder cannot be
// read.
bool ReadReport(const TArguments& arguments, TReadReport* report) {
  // The second argument is true when a web page or the item statistics are wanted, the two outputs
  // that draw on the question counters filled below.
  const bool read = ReadRecords(
      arguments.Directory, !arguments.HtmlPath.empty() || arguments.Items,
      [&](TJournalRecord& record, const TRecordFile& file) {
        // A record outside the filter leaves no trace: no row, no warning, no share in the counts.
        // A skipped file is noted and affects the exit status whatever the filter, since it has no
        // record to match.
        if (!Matches(record, arguments.Heading.Filter)) return;
        TReportRow row = MakeRow(record, arguments.Heading.Scale);
        // The warning stays in the row for the reports as well as going to standard error.
        row.Warning = RecordWarning(record, file, OwnerName(file.Owner));
        if (!row.Warning.empty()) {
          Note(file.Path.string() + ": внимание: " + row.Warning);
        }
        report->Rows.push_back(std::move(row));
        report->Questions.Add(record);
        if (arguments.Items) report->Items.Add(record);
      },
      [report](const fs::path& file, const std::string& why) {
        report->SkippedAny = true;
        Note(file.string() + ": запись пропущена: " + why);
      });
  if (!read) {
    Note(arguments.Directory + ": не удалось прочитать папку журнала");
    return false;
  }
  // Ordered once, after the last record, so the table and the files show the rows in the same
  // order.
  OrderRows(&report->Rows);
  return true;
}

// The files asked for; false when one cannot be written.
bool WriteReports(const TArguments& arguments, const TReadReport& report,
                  const std::vector<TTestItems>& items) {
  // Null tells the workbook and the web page to leave out the item statistics. The CSV file
  // differs: there the statistics take the place of the class table.
  const std::vector<TTestItems>* shownItems = arguments.Items ? &items : nullptr;
  // Files are written in the order CSV, workbook, web page. The first failure stops the rest, and
  // those already written stay.
  if (!arguments.CsvPath.empty() &&
      !WriteFile(arguments.CsvPath,
                 arguments.Items ? FormatItemsCsv(items) : FormatCsv(report.Rows))) {
    return false;
  }
  if (!arguments.XlsxPath.empty()) {
    std::string error;
    if (!WriteXlsx(arguments.XlsxPath, report.Rows, &error, shownItems)) {
      Note(arguments.XlsxPath + ": " + error);
      return false;
    }
  }
  if (!arguments.HtmlPath.empty()) {
    // A copy, since the arguments are const here and the time belongs to this page alone.
    TReportHeading heading = arguments.Heading;
    heading.Made = std::time(nullptr);
    if (!WriteFile(arguments.HtmlPath,
                   FormatHtml(report.Rows, report.Questions.Hardest(), heading, shownItems))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TArguments arguments;
  // Tests whether there is a status, not its value: --help gives kExitOk, which is 0 but still
  // ends the program here.
  if (const std::optional<int> status =
          ParseArguments(std::vector<std::string_view>(argv + 1, argv + argc), &arguments)) {
    return *status;
  }
  if (!arguments.SetupFolder.empty()) return SetUpFolder(arguments);
  // A reference, so that the folder found below also reaches ReadReport, which takes it from
  // arguments.
  std::string& directory = arguments.Directory;
  if (directory.empty()) {
    const fs::path journal = FindJournalDirectory(".", std::getenv(kResultsVariable));
    // With no journal found, the default folder's name is used all the same, so a failed read has
    // a path to name in its message.
    directory = journal.empty() ? std::string("./") + kResultsDirectoryName : journal.string();
  }

  // Has to come before ReadReport: a record put back in its place is then read in this same run.
  const bool skippedLeftover = RecoverLeftovers(directory);
  arguments.Heading.FolderWarning = FolderWarning(directory);
  if (!arguments.Heading.FolderWarning.empty()) {
    Note(directory + ": внимание: " + arguments.Heading.FolderWarning);
  }
  TReadReport report;
  if (!ReadReport(arguments, &report)) return kExitCannotRead;
  const TRecordFilter& filter = arguments.Heading.Filter;
  const bool filtered = !filter.Test.empty() || !filter.Class.empty() || !filter.Since.empty();
  // An empty journal without a filter is no failure and gives status 0. The same empty result
  // under --class or another filter gives 1, as the filter may be mistyped.
  const bool noneTaken = filtered && report.Rows.empty();
  if (noneTaken) {
    Note("под отбор не подошла ни одна запись журнала (из " + directory + ")");
  }

  // The files first: they never wait for the terminal's table.
  const std::vector<TTestItems> items = report.Items.Tests();
  // Reached even when the filter took nothing, so the files asked for are still made, without
  // pupils' rows.
  if (!WriteReports(arguments, report, items)) return kExitCannotWrite;
  if (arguments.Items) {
    WriteItemsTable(items, std::cout);
  } else {
    WriteTable(report.Rows, std::cout);
  }
  // The conditions joined by || are worked out before the ?:, so any one of them gives 1. Statuses
  // 3 and 4 have already returned above: one damaged record and a file that cannot be written give
  // 4, not 1.
  return skippedLeftover || report.SkippedAny || noneTaken ? kExitSkipped : kExitOk;
}
