// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Where a test run takes its random choices from: evenly spread integers in
// [0, 2^31). Tests hand in a scripted source.
class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  // The next number, 0 <= n < 2^31.
  virtual int32_t Next() = 0;
};

// The one process-wide generator the programs use.
TRandomSource& ProcessRandom();

// Seeds the process-wide generator; the runner seeds it once with the calendar time
// in whole seconds.
void SeedProcessRandom(uint32_t seed);
