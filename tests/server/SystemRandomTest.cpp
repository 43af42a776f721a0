// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "server/SystemRandom.h"

namespace {

// Pearson's statistic of counts against an even spread.
double ChiSquare(const std::vector<int>& counts, int draws) {
  const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double sum = 0;
  for (int count : counts) sum += (count - expected) * (count - expected) / expected;
  return sum;
}

TEST(SystemRandomTest, NumbersBelowACountAreInRangeAndEvenlySpread) {
  TSystemRandom random;
  // Bounds at the 99.99th percentile of chi-square with count - 1 degrees of freedom:
  // a sound source fails one run in ten thousand.
  const struct {
    uint32_t Count;
    double Bound;
  } cases[] = {{2, 15.2}, {3, 18.5}, {4, 21.2}, {24, 57.4}, {35, 73.7}};
  constexpr int kDraws = 24000;
  for (const auto& c : cases) {
    std::vector<int> counts(c.Count, 0);
    for (int k = 0; k < kDraws; ++k) {
      const uint32_t n = random.Below(c.Count);
      ASSERT_LT(n, c.Count);
      ++counts[n];
    }
    EXPECT_LT(ChiSquare(counts, kDraws), c.Bound) << "count " << c.Count;
  }
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_EQ(random.Below(1), 0u);
  for (int k = 0; k < 1000; ++k) ASSERT_GE(random.Next(), 0);
}

}  // namespace
