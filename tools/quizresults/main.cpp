// quizresults: the report of a results journal, as a table, a CSV file or a web page.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/journal/JournalDirectory.h"
#include "tools/quizresults/ReadRecords.h"
#include "tools/quizresults/Report.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitSkipped = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCannotRead = 3;
constexpr int kExitCannotWrite = 4;

void Usage(std::ostream& out) {
  out << "usage: quizresults [OPTIONS] [DIR]\n"
         "\n"
         "Reads every record of the results journal in DIR (default: the journal of the kit\n"
         "in the current directory, ./results) and prints a table in Russian: pupil, class,\n"
         "test, date, correct answers of 35, percent, grade, state of the run.\n"
         "Exit status: 0 all records read, 1 some records were broken or of an unknown\n"
         "version and were skipped (each is named on standard error), 2 bad usage,\n"
         "3 DIR cannot be read, 4 an output file cannot be written.\n"
         "\n"
         "  --scale A,B,C      lowest percents for the grades 5, 4 and 3 (default 86,71,51)\n"
         "  --csv FILE         also write the table as CSV for LibreOffice Calc or Excel\n"
         "                     (UTF-8 with a byte-order mark, fields separated by ';')\n"
         "  --html FILE        also write a web page: the table, the grades and the questions\n"
         "  --test TEXT        only tests whose title holds TEXT (any letter case)\n"
         "  --class CLASS      only this class (any letter case)\n"
         "  --since DATE       only runs started on DATE (YYYY-MM-DD) or later\n"
         "  --help             print this text\n";
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out) return true;
  std::cerr << "quizresults: " << path << ": не удалось записать файл\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  TGradeScale scale;
  TRecordFilter filter;
  std::string csvPath;
  std::string htmlPath;
  std::string directory;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return kExitOk;
    }
    const bool takesValue = arg == "--scale" || arg == "--csv" || arg == "--html" ||
                            arg == "--test" || arg == "--class" || arg == "--since";
    if (takesValue) {
      if (i + 1 >= args.size()) {
        std::cerr << "quizresults: " << arg << ": нужно значение\n";
        Usage(std::cerr);
        return kExitUsage;
      }
      const std::string value(args[++i]);
      if (arg == "--scale" && !ParseGradeScale(value, &scale)) {
        std::cerr << "quizresults: --scale " << value
                  << ": нужны три числа от 0 до 100 по убыванию, например 86,71,51\n";
        return kExitUsage;
      }
      if (arg == "--since" && !ValidDate(value)) {
        std::cerr << "quizresults: --since " << value << ": нужна дата ГГГГ-ММ-ДД\n";
        return kExitUsage;
      }
      if (arg == "--csv") csvPath = value;
      if (arg == "--html") htmlPath = value;
      if (arg == "--test") filter.Test = value;
      if (arg == "--class") filter.Class = value;
      if (arg == "--since") filter.Since = value;
      continue;
    }
    if (arg.starts_with("-") || !directory.empty()) {
      Usage(std::cerr);
      return kExitUsage;
    }
    directory = arg;
  }
  if (directory.empty()) {
    const fs::path journal = FindJournalDirectory(".", std::getenv(kResultsVariable));
    directory = journal.empty() ? std::string("./") + kResultsDirectoryName : journal.string();
  }

  bool skippedAny = false;
  std::vector<TJournalRecord> records;
  const bool read = ReadRecords(directory, !htmlPath.empty(), &records,
                                [&skippedAny](const fs::path& file, const std::string& why) {
                                  skippedAny = true;
                                  std::cerr << "quizresults: " << file.string()
                                            << ": запись пропущена: " << why << "\n";
                                });
  if (!read) {
    std::cerr << "quizresults: " << directory << ": не удалось прочитать папку журнала\n";
    return kExitCannotRead;
  }
  const std::vector<TReportRow> rows = ReportRows(records, filter, scale);
  std::cout << FormatTable(rows);
  if (!csvPath.empty() && !WriteFile(csvPath, FormatCsv(rows))) return kExitCannotWrite;
  if (!htmlPath.empty() && !WriteFile(htmlPath, FormatHtml(rows, Filtered(records, filter)))) {
    return kExitCannotWrite;
  }
  return skippedAny ? kExitSkipped : kExitOk;
}
