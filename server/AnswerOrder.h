// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "kit/bank/RandomSource.h"

// The order a class run shows a question's answers in: slot s shows answer Order[s].
// Every order of the answers is equally likely (Fisher-Yates, each choice without the
// bias of a remainder), so which slot an answer stands in says nothing of whether it is
// right; with the system's random source (TSystemRandom) the orders seen on many screens
// say nothing of the next either.
std::vector<int32_t> DealAnswerOrder(int32_t count, TRandomSource& random);

// An evenly spread number in [0, count) from the source; 0 when count is 0.
int32_t RandomBelow(TRandomSource& random, int32_t count);

// The slot showing the answer (the right one is answer 0); -1 when none does.
int32_t SlotOfAnswer(const std::vector<int32_t>& order, int32_t answer);

// An order as a record keeps it: a whole number whose decimal digits, slot 0 first, name
// the answers (at most 9, so one digit each); -1 for no order.
int32_t EncodeAnswerOrder(const std::vector<int32_t>& order);
// The order of count answers a record kept; empty when the number is not one.
std::vector<int32_t> DecodeAnswerOrder(int32_t encoded, int32_t count);
