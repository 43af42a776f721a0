// SPDX-License-Identifier: GPL-3.0-or-later
// Copying a 200 MB bank to tests.dat, side by side with cp on the same file: the
// launcher's copy (8192-byte buffer, temporary file, rename) is to stay within 1.5
// times the time of cp.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/catalogue/CopyBankFile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr size_t kBankBytes = 200 * 1000 * 1000;

// A scratch directory holding the bank, made once for the whole run.
const fs::path& Kit() {
  static const fs::path kit = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("copybank-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>("\xC0\xE1\r\n 0"[i % 6]);
    std::ofstream out(dir / "bank.dat", std::ios::binary);
    for (size_t written = 0; written < kBankBytes; written += chunk.size()) {
      out.write(chunk.data(),
                static_cast<std::streamsize>(std::min(chunk.size(), kBankBytes - written)));
    }
    return dir;
  }();
  return kit;
}

void BM_CopyBankFile(benchmark::State& state) {
  const fs::path source = Kit() / "bank.dat";
  const fs::path destination = Kit() / "tests.dat";
  for (auto _ : state) {
    if (CopyBankFile(source, destination) != TCopyResult::Copied)
      state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBankBytes));
}

void BM_Cp(benchmark::State& state) {
  const std::string source = (Kit() / "bank.dat").string();
  const std::string destination = (Kit() / "cp.dat").string();
  char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(source.c_str()),
                  const_cast<char*>(destination.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || status != 0) {
      state.SkipWithError("cp failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBankBytes));
}

BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CopyBankFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Kit(), ignored);
  return 0;
}
