// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/FormLayout.h"

#include <algorithm>

namespace {

// Computes the three rectangles from the outer window size by plain arithmetic, with no state and
// no widget touched, so the form can call it again at every resize or frame change.
constexpr int kListLeft = 8;
constexpr int kListTop = 8;
constexpr int kButtonWidth = 93;
constexpr int kButtonHeight = 33;
constexpr int kButtonBottomGap = 15;
constexpr int kListBottomGap = 25;

}  // namespace

TFormLayout LayOutForm(int outerWidth, int outerHeight, int captionHeight, int borderWidth) {
  TFormLayout layout;
  // At height 406 with a caption of 20, the buttons start at 338 and the list ends at 328.
  const int buttonTop = outerHeight - kButtonHeight - captionHeight - kButtonBottomGap;
  layout.RunBtn = {outerWidth / 3 - kButtonWidth / 2, buttonTop, kButtonWidth, kButtonHeight};
  layout.ExitBtn = {(2 * outerWidth) / 3 - kButtonWidth / 2, buttonTop, kButtonWidth,
                    kButtonHeight};
  layout.List = {
      kListLeft, kListTop, std::max(0, outerWidth - 2 * kListLeft - 2 * borderWidth),
      std::max(0, outerHeight - kListTop - kButtonHeight - captionHeight - kListBottomGap)};
  return layout;
}
