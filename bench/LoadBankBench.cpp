// Loading a large bank of realistic records: the reader must scan bytes, not call
// the stream per character.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/BenchKits.h"
#include "runner/bank/LoadBank.h"

namespace {

constexpr size_t kBankBytes = 50 * 1000 * 1000;


// The process's peak resident memory so far, in bytes.
size_t PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

const std::string& Bytes() {
  static const std::string bytes = MakeLargeBank(kBankBytes);
  return bytes;
}

// Peak memory of one load, as a program that loads its bank once sees it: the
// file's bytes and the bank together, over the resident size before either existed.
void BM_LoadBankPeakMemory(benchmark::State& state) {
  static const size_t before = PeakResident();
  for (auto _ : state) {
    TBank bank = LoadBank(Bytes());
    benchmark::DoNotOptimize(bank);
  }
  state.counters["peak_per_file_size"] =
      static_cast<double>(PeakResident() - before) / Bytes().size();
}
BENCHMARK(BM_LoadBankPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadBank50MB(benchmark::State& state) {
  size_t questions = 0;
  for (auto _ : state) {
    TBank bank = LoadBank(Bytes());
    questions = bank.size();
    benchmark::DoNotOptimize(bank);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes().size()));
  state.counters["questions"] = static_cast<double>(questions);
}
BENCHMARK(BM_LoadBank50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
