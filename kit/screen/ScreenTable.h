// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runner's picture files, its buttons, and where the window places them. The
// authors' checker and the picture generator read the same table, so none of them can
// disagree with the runner about a kit.

#include <cstdint>

#include "kit/bank/TestRun.h"

// The largest picture the runner decodes for its own pictures; a larger one is refused
// as broken. A few bytes of RLE can declare 8192 × 8192: a window that size and
// hundreds of megabytes at every start or every opening of the About box.
constexpr std::uint64_t kKitPictureMaxPixels = 16ull * 1024 * 1024;
constexpr std::int64_t kKitPictureMaxSide = 8192;

constexpr char kBackgroundFile[] = "backgrnd.bmp";
// The window's palette comes from slot 0's active picture.
constexpr char kPaletteFile[] = "aa.bmp";
constexpr char kAboutFile[] = "about.bmp";

// Slot k's passive and active pictures, with their top-left corner at
// (kSlotLeft, kSlotTop + kSlotStep * k).
constexpr const char* kSlotFiles[kSlotCount][2] = {
    {"ap.bmp", "aa.bmp"}, {"bp.bmp", "ba.bmp"}, {"cp.bmp", "ca.bmp"}, {"dp.bmp", "da.bmp"}};
constexpr int kSlotLeft = 30;
constexpr int kSlotTop = 150;
constexpr int kSlotStep = 75;

// The results screen's marks (correct answers, errors, percentage): image and mask,
// at (kMarkLeft, kMarkTops[m]).
constexpr int kMarkCount = 3;
constexpr const char* kMarkFiles[kMarkCount][2] = {
    {"mr.bmp", "mr_.bmp"}, {"mw.bmp", "mw_.bmp"}, {"mp.bmp", "mp_.bmp"}};
constexpr int kMarkLeft = 20;
constexpr int kMarkTops[kMarkCount] = {100, 180, 260};

// Command numbers of the three picture buttons.
constexpr int CM_ABOUT = 100;
constexpr int CM_EXIT = 101;
constexpr int CM_RESTART = 102;

// The three buttons along the top edge, in the order they are made. A button's faces
// are resources numbered by its command plus kUpFace and kPressedFace.
struct TButtonPlace {
  int Command;
  int Left;
};
constexpr TButtonPlace kButtons[] = {{CM_ABOUT, 324}, {CM_RESTART, 430}, {CM_EXIT, 536}};
constexpr int kButtonTop = 10;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 25;
constexpr int kUpFace = 1000;
constexpr int kPressedFace = 3000;

// Where the buttons end: a narrower or lower background cuts them off.
constexpr int ButtonsRight() {
  int right = 0;
  for (const TButtonPlace& place : kButtons) {
    if (place.Left + kButtonWidth > right) right = place.Left + kButtonWidth;
  }
  return right;
}
constexpr int kButtonsRight = ButtonsRight();
constexpr int kButtonsBottom = kButtonTop + kButtonHeight;
