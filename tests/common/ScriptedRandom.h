// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>

#include "kit/bank/RandomSource.h"

// Hands out the numbers it was given, then zeros; counts what was drawn.
class TScriptedRandom : public TRandomSource {
 public:
  explicit TScriptedRandom(std::deque<int32_t> numbers = {}) : numbers_(std::move(numbers)) {}
  int32_t Next() override {
    ++Draws;
    if (numbers_.empty()) return 0;
    const int32_t n = numbers_.front();
    numbers_.pop_front();
    return n;
  }
  void Push(int32_t n) { numbers_.push_back(n); }
  int Draws = 0;

 private:
  std::deque<int32_t> numbers_;
};
