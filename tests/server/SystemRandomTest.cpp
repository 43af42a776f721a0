// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "server/AnswerOrder.h"
#include "server/SystemRandom.h"

namespace {

// Pearson's statistic of counts against an even spread.
double ChiSquare(const std::vector<int>& counts, int draws) {
  const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double sum = 0;
  for (int count : counts) sum += (count - expected) * (count - expected) / expected;
  return sum;
}

TEST(SystemRandomTest, NumbersBelowACountFromItAreInRangeAndEvenlySpread) {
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
      const int32_t n = RandomBelow(random, static_cast<int32_t>(c.Count));
      ASSERT_GE(n, 0);
      ASSERT_LT(n, static_cast<int32_t>(c.Count));
      ++counts[n];
    }
    EXPECT_LT(ChiSquare(counts, kDraws), c.Bound) << "count " << c.Count;
  }
  EXPECT_EQ(RandomBelow(random, 0), 0);
  EXPECT_EQ(RandomBelow(random, 1), 0);
  for (int k = 0; k < 1000; ++k) ASSERT_GE(random.Next(), 0);
}

}  // namespace
