// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/grading/Grading.h"

#include <charconv>

// Turns a percent into a school grade by testing inclusive limits from the highest down, so that
// with 86, 71 and 51 a 71 earns a 4 and a 70 a 3, and reads such limits from text.
int Grade(int percent, const TGradeScale& scale) {
  if (percent >= scale.Five) return 5;
  if (percent >= scale.Four) return 4;
  if (percent >= scale.Three) return 3;
  return 2;
}

bool ParseGradeScale(std::string_view text, TGradeScale* scale) {
  int values[3] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != ',') return false;
      ++at;
    }
    // No space or plus sign is skipped here, so "86, 71,51" fails at the second number.
    const auto [next, error] = std::from_chars(at, end, values[i]);
    if (error != std::errc() || next == at) return false;
    if (values[i] < 0 || values[i] > 100) return false;
    at = next;
  }
  if (at != end || !(values[0] > values[1] && values[1] > values[2])) return false;
  *scale = TGradeScale{values[0], values[1], values[2]};
  return true;
}
