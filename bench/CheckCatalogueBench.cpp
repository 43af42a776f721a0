// SPDX-License-Identifier: GPL-3.0-or-later
// quizcheck on catalogues of 300 to 10,000 tests whose bank names are written in another
// letter case than the files, against the same kits with the names exact: each folder is
// listed once, so the first may take at most 2 times as long. Whole processes timed
// from outside, interleaved, medians compared.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ProcessTimes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSizes[] = {300, 1000, 3000, 10000};
constexpr int kRounds = 5;
constexpr double kAllowedRatio = 2.0;

// A kit of `count` one-question banks "bankN.dat", named in the catalogue as written or
// in capitals; no pictures (their findings cost the same in both).
fs::path MakeKit(int count, bool capitals) {
  const fs::path dir =
      fs::temp_directory_path() / ("quizcheck-catalogue-bench-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(count) + (capitals ? "-upper" : "-exact"));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream catalogue(dir / "TESTINFO.DAT", std::ios::binary);
  for (int i = 0; i < count; ++i) {
    const std::string name = "bank" + std::to_string(i) + ".dat";
    std::ofstream(dir / name, std::ios::binary) << "Q" << i << "\r\n2\r\nA\r\nB\r\n\r\n";
    catalogue << "Test " << i << "\r\n"
              << (capitals ? "BANK" + std::to_string(i) + ".DAT" : name) << "\r\n";
  }
  return dir;
}

}  // namespace

// A quizcheck to time other than the one built with the benchmark may be named first.
int main(int argc, char** argv) {
  const std::string quizcheck = argc > 1 ? argv[1] : QUIZCHECK_PATH;
  for (const int count : kSizes) {
    const fs::path exact = MakeKit(count, false);
    const fs::path upper = MakeKit(count, true);
    ::sync();
    std::vector<TTimedCommand> commands = {
        {"other case", quizcheck, {upper.string()}, {}, {}},
        {"exact", quizcheck, {exact.string()}, {}, {}},
    };
    RunInterleaved(&commands, kRounds);
    std::printf(
        "%6d tests: other case %8.1f ms, exact %8.1f ms wall; ratio %.2f wall, %.2f CPU "
        "(allowed %.1f)\n",
        count, Median(commands[0].Wall) * 1e3, Median(commands[1].Wall) * 1e3,
        Median(commands[0].Wall) / Median(commands[1].Wall),
        Median(commands[0].Cpu) / Median(commands[1].Cpu), kAllowedRatio);
    std::fflush(stdout);
    fs::remove_all(exact);
    fs::remove_all(upper);
  }
  return EXIT_SUCCESS;
}
