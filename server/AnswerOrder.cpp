// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/AnswerOrder.h"

#include <algorithm>
#include <numeric>

std::vector<int32_t> DealAnswerOrder(int32_t count, TSystemRandom& random) {
  std::vector<int32_t> order(static_cast<size_t>(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 0);
  for (size_t k = order.size(); k > 1; --k) {
    std::swap(order[k - 1], order[random.Below(static_cast<uint32_t>(k))]);
  }
  return order;
}

int32_t SlotOfAnswer(const std::vector<int32_t>& order, int32_t answer) {
  const auto found = std::find(order.begin(), order.end(), answer);
  return found == order.end() ? -1 : static_cast<int32_t>(found - order.begin());
}
