// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a bank of realistic records, against counting the lines of the same bytes with
// memchr in the same run: a bank as large as real kits have (300 KB), and large ones
// where the reader must go at memory speed. Also the peak memory of a program that reads
// a bank file and loads it, over the file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/BenchKits.h"
#include "kit/bank/KitBank.h"
#include "kit/bank/LoadBank.h"

namespace {

constexpr size_t kKilobyte = 1000;

// A figure of /proc/self/status in bytes ("VmHWM:", "VmRSS:").
size_t StatusBytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == name) {
      size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

const std::string& Bytes(size_t kilobytes) {
  static std::map<size_t, std::string> banks;
  std::string& bank = banks[kilobytes];
  if (bank.empty()) bank = MakeLargeBank(kilobytes * kKilobyte);
  return bank;
}

// The yardstick: every line feed found with memchr.
void BM_CountLinesMemchr(benchmark::State& state) {
  const std::string& bytes = Bytes(static_cast<size_t>(state.range(0)));
  size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
      ++lines;
      p = static_cast<const char*>(lf) + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CountLinesMemchr)->Arg(300)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CountLinesMemchr)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

// The programs' way: the bytes just read are handed to the reader, which keeps them.
void BM_LoadBank(benchmark::State& state) {
  const std::string& bytes = Bytes(static_cast<size_t>(state.range(0)));
  size_t questions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string read = bytes;  // as fresh from the file
    state.ResumeTiming();
    TBank bank = LoadBank(std::move(read));
    questions = bank.size();
    benchmark::DoNotOptimize(bank);
    state.PauseTiming();
    bank = TBank();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["questions"] = static_cast<double>(questions);
}
// Rates by the clock, what a reader waits for.
BENCHMARK(BM_LoadBank)->Arg(300)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadBank)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// Bytes that stay the caller's (tests, the fuzzer): the reader takes a copy.
void BM_LoadBankFromView(benchmark::State& state) {
  const std::string& bytes = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    TBank bank = LoadBank(std::string_view(bytes));
    benchmark::DoNotOptimize(bank);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadBankFromView)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Peak memory of a program that loads its bank once: the file read and the bank built
// from it, over the resident size before the load (the peak is reset first).
void BM_LoadKitBankPeakMemory(benchmark::State& state) {
  const auto kilobytes = static_cast<size_t>(state.range(0));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("loadbank-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "tests.dat", std::ios::binary);
    const std::string& bytes = Bytes(kilobytes);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const double fileBytes = static_cast<double>(std::filesystem::file_size(dir / "tests.dat"));
  double ratio = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the present size
    const size_t before = StatusBytes("VmRSS:");
    TKitBank kit = LoadKitBank(dir);
    benchmark::DoNotOptimize(kit);
    ratio = static_cast<double>(StatusBytes("VmHWM:") - before) / fileBytes;
  }
  state.counters["peak_per_file_size"] = ratio;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadKitBankPeakMemory)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
