// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchKits.h"

#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

std::string MakeLargeBank(size_t bytes) {
  const std::string question =
      "\xCA\xE0\xEA\xEE\xE9 \xE3\xEE\xF0\xEE\xE4 \xFF\xE2\xEB\xFF\xE5\xF2\xF1\xFF "
      "\xF1\xF2\xEE\xEB\xE8\xF6\xE5\xE9 \xD0\xEE\xF1\xF1\xE8\xE8 \xED\xEE\xEC\xE5\xF0 ";
  std::string bank;
  // The size is tested before each record, so the last one can run past bytes; the spare 512 takes
  // it without a reallocation.
  bank.reserve(bytes + 512);
  for (int i = 0; bank.size() < bytes; ++i) {
    bank += question + std::to_string(i) + "?\r\n4\r\n";
    bank +=
        "\xCC\xEE\xF1\xEA\xE2\xE0\r\n\xD1\xE0\xED\xEA\xF2-\xCF\xE5\xF2\xE5\xF0\xE1\xF3\xF0\xE3\r\n";
    bank += "\xCA\xE0\xE7\xE0\xED\xFC\r\n\xCD\xEE\xE2\xEE\xF1\xE8\xE1\xE8\xF0\xF1\xEA " +
            std::to_string(i) + "\r\n\r\n";
  }
  return bank;
}

fs::path MakeCatalogueKit(const std::string& benchmark, int64_t count) {
  // The process id and the count keep parallel runs and different sizes in separate directories.
  const fs::path dir =
      fs::temp_directory_path() /
      (benchmark + "-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
  fs::create_directories(dir);
  std::ofstream out(dir / "TESTINFO.DAT", std::ios::binary);
  for (int64_t i = 0; i < count; ++i) {
    // Title, then bank name: a count of 2 names bank0.dat and bank1.dat, 0 leaves the file empty.
    out << "\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF, \xF2\xE5\xEC\xE0 " << i << "\r\n"
        << "bank" << i << ".dat\r\n";
  }
  // Leaving the function closes the stream, which flushes the catalogue before the caller reads
  // it.
  return dir;
}
