// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "server/SystemRandom.h"

// The order a class run shows a question's answers in: slot s shows answer Order[s].
// Every order of the answers is equally likely (Fisher-Yates on the system's random
// source), so which slot an answer stands in says nothing of whether it is right, and
// the orders seen on many screens say nothing of the next.
std::vector<int32_t> DealAnswerOrder(int32_t count, TSystemRandom& random);

// The slot showing the answer (the right one is answer 0); -1 when none does.
int32_t SlotOfAnswer(const std::vector<int32_t>& order, int32_t answer);
