// SPDX-License-Identifier: GPL-3.0-or-later
// quizresults on a journal of 100,000 records (a school's year): the table must take
// under 2 seconds, the web page with every answer counted a little longer, and the
// memory must not grow with the records (the peak resident size is given as peak_mb).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalRecord.h"
#include "kit/journal/ReadRecords.h"
#include "kit/report/Report.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;

// A run of 35 answers with texts as long as the demo banks' ("Вычислите: 48 + 52 × 2.").
TJournalRecord SampleRecord(int n) {
  TJournalRecord record;
  record.Pupil = "Ученик номер " + std::to_string(n % 900);
  record.Class = std::to_string(5 + n % 7) + "А";
  record.Test = "Арифметика " + std::to_string(n % 20);
  record.User = "pupil";
  record.Host = "class-" + std::to_string(n % 30);
  record.BankSha256 = std::string(64, 'f');
  record.BankSize = 12345;
  record.Started = "2024-09-" + std::to_string(10 + n % 20) + "T10:00:00+03:00";
  record.Finished = record.Started;
  record.Status = kStatusFinished;
  record.Answered = 35;
  record.Correct = n % 36;
  record.Errors = 35 - record.Correct;
  record.Percent = record.Correct * 100 / 35;
  for (int a = 0; a < 35; ++a) {
    const bool right = a < record.Correct;
    record.Answers.push_back(
        {"Вычислите: " + std::to_string(a) + " + 52 × 2, затем разделите на 4.", "152",
         right ? "152" : "200", right, 4.5});
  }
  return record;
}

const fs::path& Journal() {
  static const fs::path dir = [] {
    const fs::path made =
        fs::temp_directory_path() / ("quizkit-bench-journal-" + std::to_string(getpid()));
    fs::create_directories(made);
    for (int n = 0; n < kRecords; ++n) {
      const std::string name = "r" + std::to_string(n) + kRecordExtension;
      std::ofstream(made / name, std::ios::binary) << RecordJson(SampleRecord(n));
    }
    // A year's records were written over a year: none is still on its way to the disk
    // while the report is timed, competing with it for the processor.
    ::sync();
    std::atexit([] {
      std::error_code error;
      fs::remove_all(
          fs::temp_directory_path() / ("quizkit-bench-journal-" + std::to_string(getpid())), error);
    });
    return made;
  }();
  return dir;
}

// The peak resident size of the process so far, in megabytes.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// As quizresults reads: each record made a row (and its answers counted) as it is read.
void BM_TableOf100000Records(benchmark::State& state) {
  const fs::path& dir = Journal();
  for (auto _ : state) {
    std::vector<TReportRow> rows;
    ReadRecords(
        dir, false,
        [&rows](TJournalRecord& record, const TRecordFile&) {
          rows.push_back(MakeRow(record, {}));
        },
        [](auto&, auto&) {});
    OrderRows(&rows);
    const std::string table = FormatTable(rows);
    benchmark::DoNotOptimize(table.size());
    if (rows.size() != kRecords) state.SkipWithError("records lost");
  }
  state.counters["peak_mb"] = PeakMegabytes();
}
BENCHMARK(BM_TableOf100000Records)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HtmlOf100000Records(benchmark::State& state) {
  const fs::path& dir = Journal();
  for (auto _ : state) {
    std::vector<TReportRow> rows;
    TQuestionCounter questions;
    ReadRecords(
        dir, true,
        [&](TJournalRecord& record, const TRecordFile&) {
          rows.push_back(MakeRow(record, {}));
          questions.Add(record);
        },
        [](auto&, auto&) {});
    OrderRows(&rows);
    const std::string html = FormatHtml(rows, questions.Hardest(), {});
    benchmark::DoNotOptimize(html.size());
  }
  state.counters["peak_mb"] = PeakMegabytes();
}
BENCHMARK(BM_HtmlOf100000Records)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
