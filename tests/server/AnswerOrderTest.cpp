// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "server/AnswerOrder.h"
#include "server/SystemRandom.h"

namespace {

// Tests how answers are shuffled for a pupil and how that order is stored as one number. Fairness
// is judged by statistics over many deals from the system's random source, so it can fail by
// chance; the other tests use fixed orders.
TEST(AnswerOrderTest, EveryOrderOfTheAnswersIsEquallyLikely) {
  TSystemRandom random;
  // Bounds at the 99.99th percentile of chi-square with (orders - 1) degrees of
  // freedom: a sound dealing fails one run in ten thousand. The sample is 500 draws an
  // order.
  const struct {
    int32_t Answers;
    int Orders;
    double Bound;
  } cases[] = {{1, 1, 0.0}, {2, 2, 15.2}, {3, 6, 26.4}, {4, 24, 57.4}};
  for (const auto& c : cases) {
    const int draws = 500 * c.Orders;
    std::map<std::vector<int32_t>, int> seen;
    for (int k = 0; k < draws; ++k) {
      std::vector<int32_t> order = DealAnswerOrder(c.Answers, random);
      std::vector<int32_t> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int32_t a = 0; a < c.Answers; ++a) ASSERT_EQ(sorted[a], a) << "not an order";
      ++seen[order];
    }
    // The sum below runs over the orders that came up, so one never dealt would add nothing to it
    // and has to be caught here.
    ASSERT_EQ(static_cast<int>(seen.size()), c.Orders) << c.Answers << " answers";
    double chi = 0;
    // Each order is expected 500 times: one dealt 520 times adds 400 / 500 = 0.8.
    for (const auto& [order, count] : seen) chi += (count - 500.0) * (count - 500.0) / 500.0;
    EXPECT_LE(chi, c.Bound) << c.Answers << " answers";
  }
  EXPECT_TRUE(DealAnswerOrder(0, random).empty());
}

TEST(AnswerOrderTest, AnOrderIsKeptInARecordAndReadBack) {
  // The digits are the answers in slot order: 2, 0, 3, 1 is 2031. A leading zero is lost, so 0, 1,
  // 2, 3 is 123, and the count is needed to restore it.
  const struct {
    const char* Name;
    int32_t Encoded;
    int32_t Count;
    std::vector<int32_t> Order;
  } cases[] = {
      {"four answers", 2031, 4, {2, 0, 3, 1}},
      {"the right answer first", 123, 4, {0, 1, 2, 3}},
      {"one answer", 0, 1, {0}},
      {"an answer twice", 2231, 4, {}},
      {"too many digits", 12031, 4, {}},
      {"an answer past the count", 2041, 4, {}},
      {"none", -1, 4, {}},
      {"no answers", 0, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeAnswerOrder(c.Encoded, c.Count), c.Order) << c.Name;
    if (!c.Order.empty()) {
      EXPECT_EQ(EncodeAnswerOrder(c.Order), c.Encoded) << c.Name;
    }
  }
  EXPECT_EQ(EncodeAnswerOrder({}), -1);
}

// The reverse lookup: answer 0 stands second in 2, 0, 3, 1, so its slot is 1. An answer not in the
// order gives -1.
TEST(AnswerOrderTest, TheSlotOfAnAnswer) {
  EXPECT_EQ(SlotOfAnswer({2, 0, 3, 1}, 0), 1);
  EXPECT_EQ(SlotOfAnswer({2, 0, 3, 1}, 3), 2);
  EXPECT_EQ(SlotOfAnswer({2, 0, 3, 1}, 4), -1);
  EXPECT_EQ(SlotOfAnswer({}, 0), -1);
}

}  // namespace
