// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ostream>

#include "launcher/FormLayout.h"

// Checks the launcher's form layout against a table of window sizes, comparing the list and both
// buttons as whole rectangles. PrintTo stands outside the unnamed namespace so that googletest
// finds it by the argument's type and prints readable coordinates on failure.
void PrintTo(const TControlRect& r, std::ostream* os) {
  *os << "(" << r.Left << ", " << r.Top << ") " << r.Width << "x" << r.Height;
}

namespace {

TEST(LayOutForm, PlacesButtonsAtThirdsAndListAboveThem) {
  // In these rows a button's left edge is a third of the full width less 46, half its width: 770 /
  // 3 = 256 gives 210, and 2 * 770 / 3 = 513 gives 467. The list's size stops at 0 where the sum
  // goes negative, while the buttons may leave the window.
  const struct {
    const char* Name;
    int Width, Height, Caption, Border;
    TFormLayout Layout;  // List, RunBtn, ExitBtn
  } cases[] = {
      {"design size, title bar 19, border 1",
       570,
       406,
       19,
       1,
       {{8, 8, 552, 321}, {144, 339, 93, 33}, {334, 339, 93, 33}}},
      {"200 wider", 770, 406, 19, 1, {{8, 8, 752, 321}, {210, 339, 93, 33}, {467, 339, 93, 33}}},
      {"100 taller", 570, 506, 19, 1, {{8, 8, 552, 421}, {144, 439, 93, 33}, {334, 439, 93, 33}}},
      {"no frame", 570, 406, 0, 0, {{8, 8, 554, 340}, {144, 358, 93, 33}, {334, 358, 93, 33}}},
      {"thirds truncate",
       571,
       406,
       19,
       1,
       {{8, 8, 553, 321}, {144, 339, 93, 33}, {334, 339, 93, 33}}},
      {"too small: list empty",
       10,
       40,
       19,
       1,
       {{8, 8, 0, 0}, {-43, -27, 93, 33}, {-40, -27, 93, 33}}},
  };
  for (const auto& c : cases) {
    const TFormLayout layout = LayOutForm(c.Width, c.Height, c.Caption, c.Border);
    EXPECT_EQ(layout.List, c.Layout.List) << c.Name;
    EXPECT_EQ(layout.RunBtn, c.Layout.RunBtn) << c.Name;
    EXPECT_EQ(layout.ExitBtn, c.Layout.ExitBtn) << c.Name;
  }
}

}  // namespace
