// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "kit/report/FigureText.h"

namespace {

// Checks the text of a report figure: a missing, NaN or infinite one gives an empty text, a finite
// one two rounded decimals after the given point, so 12.345678 reads "12.35" or "12,35".
TEST(FigureText, TwoDecimalsWithTheGivenPoint) {
  const struct {
    std::optional<double> Figure;
    char Point;
    const char* Expected;
  } kRows[] = {
      {std::nullopt, kFilePoint, ""},
      {std::numeric_limits<double>::quiet_NaN(), kFilePoint, ""},
      {std::numeric_limits<double>::infinity(), kRussianPoint, ""},
      {0.0, kFilePoint, "0.00"},
      {-0.0, kFilePoint, "0.00"},
      {-0.004, kFilePoint, "0.00"},  // rounds to zero: no "-0.00"
      {-0.004, kRussianPoint, "0,00"},
      {1.3877787807814457e-14, kFilePoint, "0.00"},
      {12.345678, kFilePoint, "12.35"},
      {12.345678, kRussianPoint, "12,35"},
      {-95.2380952380953, kRussianPoint, "-95,24"},
      {100.0, kFilePoint, "100.00"},
      {33.333333333333336, kFilePoint, "33.33"},
  };
  for (const auto& row : kRows) {
    // The optional is read only when it holds a value. std::to_string keeps six decimals, so the
    // 1.39e-14 row is labelled 0.000000, just like the row of 0.0.
    EXPECT_EQ(FigureText(row.Figure, row.Point), row.Expected)
        << (row.Figure ? std::to_string(*row.Figure) : "none") << " " << row.Point;
  }
}

}  // namespace
