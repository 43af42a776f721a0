// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "kit/report/ItemStatistics.h"

// Below this facility (in %) most pupils miss a question.
constexpr double kMostMissFacility = 50;

// What a teacher should look at in a question's figures, in Russian, each a short
// sentence; none when nothing stands out:
// - most pupils miss it (facility below kMostMissFacility);
// - strong pupils miss it more often than weak ones (negative discrimination);
// - everyone answers it right (facility 100);
// - a wrong answer is chosen more often than the right one (named).
std::vector<std::string> QuestionFlags(const TQuestionFigures& question);

// The flags joined by "; ".
std::string FlagsText(const TQuestionFigures& question);
