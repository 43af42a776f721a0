#pragma once

// The runner's picture files and where the window places them. The authors' checker
// reads the same table, so the two can never disagree about a kit.

#include <cstdint>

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
constexpr const char* kSlotFiles[4][2] = {
    {"ap.bmp", "aa.bmp"}, {"bp.bmp", "ba.bmp"}, {"cp.bmp", "ca.bmp"}, {"dp.bmp", "da.bmp"}};
constexpr int kSlotLeft = 30;
constexpr int kSlotTop = 150;
constexpr int kSlotStep = 75;

// The results screen's marks (correct answers, errors, percentage): image and mask,
// at (kMarkLeft, kMarkTops[m]).
constexpr const char* kMarkFiles[3][2] = {
    {"mr.bmp", "mr_.bmp"}, {"mw.bmp", "mw_.bmp"}, {"mp.bmp", "mp_.bmp"}};
constexpr int kMarkLeft = 20;
constexpr int kMarkTops[3] = {100, 180, 260};

// The three buttons along the top edge end here: a narrower or lower background cuts
// them off.
constexpr int kButtonsRight = 636;
constexpr int kButtonsBottom = 35;
