// Loading a large bank of realistic records: the reader must scan bytes, not call
// the stream per character.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "runner/bank/LoadBank.h"

namespace {

constexpr size_t kBankBytes = 50 * 1000 * 1000;

std::string MakeBank() {
  // Windows-1251 Cyrillic text with CR LF, four answers a record.
  const std::string question =
      "\xCA\xE0\xEA\xEE\xE9 \xE3\xEE\xF0\xEE\xE4 \xFF\xE2\xEB\xFF\xE5\xF2\xF1\xFF "
      "\xF1\xF2\xEE\xEB\xE8\xF6\xE5\xE9 \xD0\xEE\xF1\xF1\xE8\xE8 \xED\xEE\xEC\xE5\xF0 ";
  std::string bank;
  bank.reserve(kBankBytes + 512);
  for (int i = 0; bank.size() < kBankBytes; ++i) {
    bank += question + std::to_string(i) + "?\r\n4\r\n";
    bank += "\xCC\xEE\xF1\xEA\xE2\xE0\r\n\xD1\xE0\xED\xEA\xF2-\xCF\xE5\xF2\xE5\xF0\xE1\xF3\xF0\xE3\r\n";
    bank += "\xCA\xE0\xE7\xE0\xED\xFC\r\n\xCD\xEE\xE2\xEE\xF1\xE8\xE1\xE8\xF0\xF1\xEA " +
            std::to_string(i) + "\r\n\r\n";
  }
  return bank;
}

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
  static const std::string bytes = MakeBank();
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
