// SPDX-License-Identifier: GPL-3.0-or-later
// quizresults: the report of a results journal, as a table, a CSV file, a spreadsheet
// or a web page; and the set-up of a journal folder that keeps pupils from each other.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/journal/JournalDirectory.h"
#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalLeftovers.h"
#include "kit/report/JournalItems.h"
#include "tools/quizresults/ItemsReport.h"
#include "tools/quizresults/ReadRecords.h"
#include "tools/quizresults/Report.h"
#include "tools/quizresults/ResultsXlsx.h"
#include "tools/quizresults/SetupFolder.h"

namespace fs = std::filesystem;

namespace {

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

int UsageError(const std::string& message) {
  Note(message);
  std::cerr << "Справка: quizresults --help\n";
  return kExitUsage;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out) return true;
  Note(path + ": не удалось записать файл");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  TReportHeading heading;
  TRecordFilter& filter = heading.Filter;
  std::string csvPath;
  std::string htmlPath;
  std::string xlsxPath;
  std::string setupFolder;
  std::string group;
  std::string directory;
  bool items = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return kExitOk;
    }
    if (arg == "--items") {
      items = true;
      continue;
    }
    if (arg == "--version") {
      std::cout << "quizresults " QUIZKIT_VERSION "\n";
      return kExitOk;
    }
    const bool takesValue = arg == "--scale" || arg == "--csv" || arg == "--html" ||
                            arg == "--xlsx" || arg == "--test" || arg == "--class" ||
                            arg == "--since" || arg == "--setup-folder" || arg == "--group";
    if (takesValue) {
      if (i + 1 >= args.size()) return UsageError(std::string(arg) + ": нужно значение");
      const std::string value(args[++i]);
      if (arg == "--scale" && !ParseGradeScale(value, &heading.Scale)) {
        return UsageError("--scale " + value +
                          ": нужны три числа от 0 до 100 по убыванию, например 86,71,51");
      }
      if (arg == "--since") {
        filter.Since = ParseDate(value);
        if (filter.Since.empty()) {
          return UsageError("--since " + value + ": нужна дата ДД.ММ.ГГГГ или ГГГГ-ММ-ДД");
        }
      }
      if (arg == "--csv") csvPath = value;
      if (arg == "--html") htmlPath = value;
      if (arg == "--xlsx") xlsxPath = value;
      if (arg == "--test") filter.Test = value;
      if (arg == "--class") filter.Class = value;
      if (arg == "--setup-folder") setupFolder = value;
      if (arg == "--group") group = value;
      continue;
    }
    if (arg.starts_with("-") && arg.size() > 1) {
      return UsageError("неизвестный параметр «" + std::string(arg) + "»");
    }
    if (!directory.empty()) {
      return UsageError("назовите одну папку журнала, а не «" + directory + "» и «" +
                        std::string(arg) + "»");
    }
    directory = arg;
  }
  if (items && !setupFolder.empty()) {
    return UsageError("--items: не вместе с --setup-folder");
  }
  if (!group.empty() && setupFolder.empty()) {
    return UsageError("--group: только вместе с --setup-folder");
  }
  if (!setupFolder.empty()) {
    std::string report;
    if (!SetUpJournalFolder(setupFolder, group, &report)) {
      Note(report);
      return kExitCannotRead;
    }
    std::cout << report << "\n";
    return kExitOk;
  }
  if (directory.empty()) {
    const fs::path journal = FindJournalDirectory(".", std::getenv(kResultsVariable));
    directory = journal.empty() ? std::string("./") + kResultsDirectoryName : journal.string();
  }

  bool skippedAny = false;
  // Runs whose writer was killed before it renamed the record: the record is whole.
  const TLeftoverScope scope{
      .Host = ThisHostName(), .Now = std::chrono::system_clock::now(), .OtherHosts = true};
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

  heading.FolderWarning = FolderWarning(directory);
  if (!heading.FolderWarning.empty()) {
    Note(directory + ": внимание: " + heading.FolderWarning);
  }
  std::vector<TReportRow> rows;
  TQuestionCounter questions;
  TJournalItemCounter itemCounter;
  const bool read = ReadRecords(
      directory, !htmlPath.empty() || items,
      [&](TJournalRecord& record, const TRecordFile& file) {
        if (!Matches(record, filter)) return;
        TReportRow row = MakeRow(record, heading.Scale);
        row.Warning = RecordWarning(record, file, OwnerName(file.Owner));
        if (!row.Warning.empty()) {
          Note(file.Path.string() + ": внимание: " + row.Warning);
        }
        rows.push_back(std::move(row));
        questions.Add(record);
        if (items) itemCounter.Add(record);
      },
      [&skippedAny](const fs::path& file, const std::string& why) {
        skippedAny = true;
        Note(file.string() + ": запись пропущена: " + why);
      });
  if (!read) {
    Note(directory + ": не удалось прочитать папку журнала");
    return kExitCannotRead;
  }
  OrderRows(&rows);
  const bool filtered = !filter.Test.empty() || !filter.Class.empty() || !filter.Since.empty();
  const bool noneTaken = filtered && rows.empty();
  if (noneTaken) {
    Note("под отбор не подошла ни одна запись журнала (из " + directory + ")");
  }

  const std::vector<TTestItems> itemTests = itemCounter.Tests();
  const std::vector<TTestItems>* shownItems = items ? &itemTests : nullptr;
  // The files first: they never wait for the terminal's table.
  if (!csvPath.empty() &&
      !WriteFile(csvPath, items ? FormatItemsCsv(itemTests) : FormatCsv(rows))) {
    return kExitCannotWrite;
  }
  if (!xlsxPath.empty()) {
    std::string error;
    if (!WriteXlsx(xlsxPath, rows, &error, shownItems)) {
      Note(xlsxPath + ": " + error);
      return kExitCannotWrite;
    }
  }
  if (!htmlPath.empty()) {
    heading.Made = std::time(nullptr);
    if (!WriteFile(htmlPath, FormatHtml(rows, questions.Hardest(), heading, shownItems))) {
      return kExitCannotWrite;
    }
  }
  if (items) {
    WriteItemsTable(itemTests, std::cout);
  } else {
    WriteTable(rows, std::cout);
  }
  return skippedAny || noneTaken ? kExitSkipped : kExitOk;
}
