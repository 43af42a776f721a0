// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's one way through a bank, taken up again after every mistake that puts
// the reading out of step: it ends, names every line it speaks of within the file, in
// order, and never says the same thing twice of one line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "tools/quizcheck/CheckBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TFinding> findings;
  CheckBank("bank.dat", bytes, &findings);
  Require(!findings.empty(), "a bank always gets a finding");
  const int lines = 1 + static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
  for (size_t i = 0; i < findings.size(); ++i) {
    Require(findings[i].Line >= 1 && findings[i].Line <= lines, "a line of the file");
    if (i == 0) continue;
    Require(findings[i - 1].Line <= findings[i].Line, "in order of lines");
    for (size_t j = 0; j < i; ++j) {
      Require(!(findings[j] == findings[i]), "no finding twice");
    }
  }
  return 0;
}
