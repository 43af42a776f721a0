// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/bank/RandomSource.h"

// Random numbers from the system's cryptographic source (getrandom), for the class
// server, whose every choice a pupil may try to foresee: nothing is seeded, so nothing
// seen on a screen tells the next choice. Reads the kernel in blocks; not thread-safe.
class TSystemRandom : public TRandomSource {
 public:
  int32_t Next() override;

 private:
  uint32_t Word();

  uint32_t buffer_[64] = {};
  size_t left_ = 0;
};
