// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The lowest percents that earn a 5, a 4 and a 3 on the five-point school scale;
// below the last, a 2.
struct TGradeScale {
  int Five = 86;
  int Four = 71;
  int Three = 51;
};

// The grade for a percent of correct answers.
int Grade(int percent, const TGradeScale& scale);

// Reads "86,71,51": three whole numbers from 0 to 100, falling from left to right.
// False (scale unchanged) otherwise.
bool ParseGradeScale(std::string_view text, TGradeScale* scale);
