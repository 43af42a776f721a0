// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/AnswerOrder.h"

#include <algorithm>
#include <numeric>

namespace {

// Shuffles answer indices with unbiased draws and packs the permutation into one decimal number,
// which is checked in full when unpacked. Nine answers give at most 876543210, which fits int32_t.
constexpr int32_t kMaxEncodedAnswers = 9;

}  // namespace

int32_t RandomBelow(TRandomSource& random, int32_t count) {
  if (count <= 1) return 0;
  // Numbers at or above the largest multiple of count below 2^31 would favour the small
  // results.
  constexpr int64_t kRange = int64_t{1} << 31;
  // For count 3 the limit is 2147483646, so the top two values are drawn again; a power of two
  // rejects none.
  const int64_t limit = kRange - kRange % count;
  for (;;) {
    const int64_t n = random.Next();
    if (n < limit) return static_cast<int32_t>(n % count);
  }
}

std::vector<int32_t> DealAnswerOrder(int32_t count, TRandomSource& random) {
  std::vector<int32_t> order(static_cast<size_t>(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 0);
  // Slots from k up are settled; the draw may pick k - 1 itself, leaving that answer in place.
  for (size_t k = order.size(); k > 1; --k) {
    std::swap(order[k - 1], order[RandomBelow(random, static_cast<int32_t>(k))]);
  }
  return order;
}

int32_t SlotOfAnswer(const std::vector<int32_t>& order, int32_t answer) {
  const auto found = std::find(order.begin(), order.end(), answer);
  return found == order.end() ? -1 : static_cast<int32_t>(found - order.begin());
}

int32_t EncodeAnswerOrder(const std::vector<int32_t>& order) {
  if (order.empty() || order.size() > kMaxEncodedAnswers) return -1;
  int32_t encoded = 0;
  // A leading 0 vanishes: {0, 2, 1} becomes 21, so decoding needs the count to restore it.
  for (int32_t answer : order) encoded = encoded * 10 + answer;
  return encoded;
}

std::vector<int32_t> DecodeAnswerOrder(int32_t encoded, int32_t count) {
  if (encoded < 0 || count <= 0 || count > kMaxEncodedAnswers) return {};
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t slot = count - 1; slot >= 0; --slot) {
    order[slot] = encoded % 10;
    encoded /= 10;
  }
  std::vector<int32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // Sorted digits must be exactly 0 to count - 1, which rejects repeats and gaps.
  for (int32_t k = 0; k < count; ++k) {
    if (sorted[k] != k) return {};
  }
  // Digits left over mean a longer number: 1021 with count 3 leaves 1.
  return encoded == 0 ? order : std::vector<int32_t>{};
}
