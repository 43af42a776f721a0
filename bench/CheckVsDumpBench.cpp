// SPDX-License-Identifier: GPL-3.0-or-later
// quizcheck against its own baselines, each a whole process timed from outside, the
// runs interleaved and the medians compared:
// - a kit with a 50 MB bank against `quizcheck --dump` of that bank (at most 3 times);
// - the demo kit against `quizcheck --version`, the program's bare start-up (at most
//   1.5 times).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchKits.h"
#include "bench/ProcessTimes.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBankBytes = 50 * 1000 * 1000;
constexpr int kRounds = 7;

// A scratch kit: the demo pictures, a catalogue of one test and the big bank.
class TBigKit {
 public:
  TBigKit() : dir_(fs::temp_directory_path() / ("quizcheck-bench-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const fs::directory_entry& entry : fs::directory_iterator(QUIZKIT_DEMO_DIR)) {
      if (entry.path().extension() == ".bmp") {
        fs::copy_file(entry.path(), dir_ / entry.path().filename());
      }
    }
    std::ofstream(dir_ / "TESTINFO.DAT", std::ios::binary) << "Big\r\nbank.dat\r\n";
    std::ofstream(dir_ / "bank.dat", std::ios::binary) << MakeLargeBank(kBankBytes);
  }
  ~TBigKit() {
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Prints each command's medians and the first's ratio to the second.
void Report(const char* what, std::vector<TTimedCommand>& commands, double allowed) {
  RunInterleaved(&commands, kRounds);
  for (const TTimedCommand& command : commands) {
    std::printf("%-28s median of %d: %8.1f ms wall, %8.1f ms CPU\n", command.Name.c_str(), kRounds,
                Median(command.Wall) * 1e3, Median(command.Cpu) * 1e3);
  }
  std::printf("%s: %.2f wall, %.2f CPU (allowed %.1f)\n\n", what,
              Median(commands[0].Wall) / Median(commands[1].Wall),
              Median(commands[0].Cpu) / Median(commands[1].Cpu), allowed);
}

}  // namespace

// A quizcheck to time other than the one built with the benchmark may be named first.
int main(int argc, char** argv) {
  const std::string quizcheck = argc > 1 ? argv[1] : QUIZCHECK_PATH;
  const TBigKit kit;
  ::sync();  // the new bank on disk before anything is timed
  std::vector<TTimedCommand> big = {
      {"check 50 MB kit", quizcheck, {kit.Dir().string()}, {}, {}},
      {"--dump of its bank", quizcheck, {"--dump", (kit.Dir() / "bank.dat").string()}, {}, {}},
  };
  Report("check / dump", big, 3.0);
  std::vector<TTimedCommand> demo = {
      {"check demo kit", quizcheck, {QUIZKIT_DEMO_DIR}, {}, {}},
      {"--version", quizcheck, {"--version"}, {}, {}},
  };
  Report("demo check / start-up", demo, 1.5);
  return EXIT_SUCCESS;
}
