// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures compiled into the runner: button faces and the hand pointer.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <array>
#include <filesystem>
#include <string>

#include "tests/demo/BmpFile.h"

namespace {

// Checks the runner's own pictures against fixed sizes, colours and positions. The bitmaps go
// through ReadBmpFile, and their pixels are compared as colours looked up in the table, not as raw
// indexes; the icon is a PNG and goes through QImage instead. A failed load ends its test at once,
// since the pixel reads that follow need a filled picture.
const std::filesystem::path kResourceDir = QUIZKIT_RESOURCE_DIR;

constexpr int kFaceWidth = 92;
constexpr int kFaceHeight = 17;
constexpr std::array<uint32_t, 16> kVga = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLightGrey = 0xC0C0C0;
constexpr uint32_t kDarkGrey = 0x808080;
constexpr uint32_t kBrightGreen = 0x00FF00;

struct TFaceCase {
  const char* File;
  bool Pressed;
};
constexpr std::array<TFaceCase, 6> kFaces = {{
    {"face1100.bmp", false},
    {"face1101.bmp", false},
    {"face1102.bmp", false},
    {"face3100.bmp", true},
    {"face3101.bmp", true},
    {"face3102.bmp", true},
}};

constexpr int kHandSide = 32;
constexpr uint32_t kHandClear = 0xFF00FF;  // the ground around the hand, shown clear
constexpr int kHotSpotX = 8;
constexpr int kHotSpotY = 2;
constexpr int kIconSide = 64;

// A file that is missing or unreadable gives a null image, which the caller must test for before
// reading pixels.
QImage LoadPng(const char* name) {
  return QImage(QString::fromStdString((kResourceDir / name).string()));
}

// Adds up the results of the comparisons, each 0 or 1. Two table entries of the same colour both
// count, as the colour is compared and not the index.
int CountColour(const TBmpFile& bmp, uint32_t colour) {
  int count = 0;
  for (int y = 0; y < bmp.Height; ++y) {
    for (int x = 0; x < bmp.Width; ++x) count += bmp.ColourAt(x, y) == colour;
  }
  return count;
}

TEST(KitResources, ButtonFacesAreFramedVgaBitmaps) {
  for (const TFaceCase& face : kFaces) {
    SCOPED_TRACE(face.File);
    TBmpFile bmp;
    std::string error;
    ASSERT_TRUE(ReadBmpFile(kResourceDir / face.File, &bmp, &error)) << error;
    EXPECT_EQ(bmp.Width, kFaceWidth);
    EXPECT_EQ(bmp.Height, kFaceHeight);
    EXPECT_EQ(bmp.BitsPerPixel, 4);
    // Order counts here as well as content: all 16 entries must stand at the same indexes as in
    // kVga.
    EXPECT_EQ(bmp.Colours, std::vector<uint32_t>(kVga.begin(), kVga.end()));
    // 92 * 17 = 1564 indexes; with fewer, the fixed loops below could read past the end.
    ASSERT_EQ(bmp.Indexes.size(), size_t{kFaceWidth * kFaceHeight});
    for (int x = 0; x < kFaceWidth; ++x) {
      EXPECT_EQ(bmp.ColourAt(x, 0), kBlack) << "frame top at " << x;
      EXPECT_EQ(bmp.ColourAt(x, kFaceHeight - 1), kBlack) << "frame bottom at " << x;
    }
    for (int y = 0; y < kFaceHeight; ++y) {
      EXPECT_EQ(bmp.ColourAt(0, y), kBlack) << "frame left at " << y;
      EXPECT_EQ(bmp.ColourAt(kFaceWidth - 1, y), kBlack) << "frame right at " << y;
    }
    if (face.Pressed) {
      // Flat: no bevel, and the word in bright green.
      EXPECT_EQ(bmp.ColourAt(1, 1), kLightGrey);
      EXPECT_EQ(CountColour(bmp, kWhite), 0);
      EXPECT_GT(CountColour(bmp, kBrightGreen), 0);
    } else {
      // Raised: lit top left, shaded bottom right, and the word in black.
      EXPECT_EQ(bmp.ColourAt(1, 1), kWhite);
      EXPECT_EQ(bmp.ColourAt(kFaceWidth - 2, kFaceHeight - 2), kDarkGrey);
      EXPECT_EQ(CountColour(bmp, kBrightGreen), 0);
      // The frame alone is 2 * (92 + 17) - 4 = 214 black pixels, the 4 taking off corners that
      // were counted twice. More than that means there is black inside the frame too.
      const int frame = 2 * (kFaceWidth + kFaceHeight) - 4;
      EXPECT_GT(CountColour(bmp, kBlack), frame);
    }
  }
}

TEST(KitResources, HandPointerIsMonochromeWithItsTipAtTheHotSpot) {
  TBmpFile hand;
  std::string error;
  ASSERT_TRUE(ReadBmpFile(kResourceDir / "hand.bmp", &hand, &error)) << error;
  ASSERT_EQ(hand.Width, kHandSide);
  ASSERT_EQ(hand.Height, kHandSide);
  EXPECT_EQ(hand.BitsPerPixel, 4);
  // Starts one past the last row, so a picture that is clear throughout leaves 32 here and fails
  // the comparison with the hot spot.
  int topmost = kHandSide;
  for (int y = 0; y < kHandSide; ++y) {
    for (int x = 0; x < kHandSide; ++x) {
      const uint32_t colour = hand.ColourAt(x, y);
      if (colour == kHandClear) continue;
      topmost = std::min(topmost, y);
      EXPECT_TRUE(colour == kBlack || colour == kWhite) << x << "," << y;
    }
  }
  EXPECT_EQ(hand.ColourAt(0, 0), kHandClear);
  EXPECT_EQ(topmost, kHotSpotY) << "the fingertip is not the top of the pointer";
  // Black outline at the hot spot itself, white fill right beneath it.
  EXPECT_EQ(hand.ColourAt(kHotSpotX, kHotSpotY), kBlack);
  EXPECT_EQ(hand.ColourAt(kHotSpotX, kHotSpotY + 1), kWhite);
}

TEST(KitResources, IconIsSquareWithTransparentCorners) {
  const QImage icon = LoadPng("quizkit.png");
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.width(), kIconSide);
  EXPECT_EQ(icon.height(), kIconSide);
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(kIconSide - 1, kIconSide - 1)), 0);
}

}  // namespace
