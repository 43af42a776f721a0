// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include "kit/bank/Question.h"

// A record that repeats an earlier one, by their indices in the list checked.
struct TRepeat {
  size_t Later = 0;
  size_t Earlier = 0;  // the first record it repeats
};

// Every record that repeats an earlier one: the same question text with the same
// correct answer and the same wrong answers in any order. A question may come back
// with other answers (the same "Which word is spelt right?" over different words): that
// is no repeat. Records with an empty question text are left out. In no set order.
std::vector<TRepeat> FindRepeatedRecords(const std::vector<const TQuestion*>& records);
std::vector<TRepeat> FindRepeatedRecords(const TBank& bank);
