// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/bank/RandomSource.h"

#include <random>

namespace {

// Draws and seeds one Mersenne Twister that is built on first use and shared by the whole process,
// so seeding restarts the sequence for every holder.
class TProcessRandom : public TRandomSource {
 public:
  // Dropping the lowest of 32 bits keeps the result from going negative: 0xFFFFFFFF gives
  // 2147483647.
  int32_t Next() override { return static_cast<int32_t>(engine_() >> 1); }
  void Seed(uint32_t seed) { engine_.seed(seed); }

 private:
  std::mt19937 engine_;
};

TProcessRandom& Instance() {
  static TProcessRandom random;
  return random;
}

}  // namespace

TRandomSource& ProcessRandom() { return Instance(); }

void SeedProcessRandom(uint32_t seed) { Instance().Seed(seed); }
