// SPDX-License-Identifier: GPL-3.0-or-later
// The demo pictures must fit the runner's fixed layout: it places slots, marks and
// texts at fixed positions and never checks a picture's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "tests/demo/BmpFile.h"

namespace {

const std::filesystem::path kDemoDir = QUIZKIT_DEMO_DIR;
constexpr std::array<const char*, 16> kPictures = {
    "backgrnd.bmp", "ap.bmp", "aa.bmp",  "bp.bmp", "ba.bmp",  "cp.bmp", "ca.bmp",  "dp.bmp",
    "da.bmp",       "mr.bmp", "mr_.bmp", "mw.bmp", "mw_.bmp", "mp.bmp", "mp_.bmp", "about.bmp"};
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;

struct TSlotFiles {
  const char* Passive;
  const char* Active;
  int Top;
};
constexpr int kSlotLeft = 30;
constexpr std::array<TSlotFiles, 4> kSlots = {{
    {"ap.bmp", "aa.bmp", 150},
    {"bp.bmp", "ba.bmp", 225},
    {"cp.bmp", "ca.bmp", 300},
    {"dp.bmp", "da.bmp", 375},
}};
// Slots are 75 pixels apart and each answer band starts 5 pixels above its slot.
constexpr int kMaxSlotHeight = 70;
constexpr int kMaxSlotWidth = 90;
// A quarter of the pixels at least must change when a slot lights up.
constexpr int kMinLitShare = 4;

struct TMarkFiles {
  const char* Image;
  const char* Mask;
};
constexpr std::array<TMarkFiles, 3> kMarks = {{
    {"mr.bmp", "mr_.bmp"},
    {"mw.bmp", "mw_.bmp"},
    {"mp.bmp", "mp_.bmp"},
}};
constexpr int kMaxMarkWidth = 64;
constexpr int kMaxMarkHeight = 48;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0xFF0000;

// Where the runner draws over the background: left, top, right, bottom (the right
// column and bottom row excluded).
struct TArea {
  const char* Name;
  int Left;
  int Top;
  int Right;
  int Bottom;
};
// Black and blue texts need a light ground.
constexpr int kMinLightLuminance = 200;
constexpr std::array<TArea, 4> kLightAreas = {{
    {"question counter", 10, 6, 97, 32},
    {"question text", 50, 60, 600, 150},
    {"answer texts", 110, 145, 610, 445},
    {"result lines", 90, 100, 630, 310},
}};
// Bright green hardly shows on a light ground; the verdict stands on a dark one.
constexpr int kMaxDarkLuminance = 60;
constexpr TArea kVerdict = {"verdict", 114, 9, 313, 29};
constexpr TArea kProgressBar = {"progress bar", 7, 460, 267, 472};

TBmpFile Load(const char* name) {
  TBmpFile bmp;
  std::string error;
  EXPECT_TRUE(ReadBmpFile(kDemoDir / name, &bmp, &error)) << name << ": " << error;
  return bmp;
}

int Luminance(uint32_t rgb) {
  return (299 * (rgb >> 16 & 0xFF) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF)) / 1000;
}

// The darkest and the lightest luminance inside an area of the background.
std::pair<int, int> LuminanceRange(const TBmpFile& bmp, const TArea& area) {
  int darkest = 255;
  int lightest = 0;
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) {
      const int luminance = Luminance(bmp.ColourAt(x, y));
      darkest = std::min(darkest, luminance);
      lightest = std::max(lightest, luminance);
    }
  }
  return {darkest, lightest};
}

TEST(DemoPictures, AreEightBitWithColourTable) {
  for (const char* name : kPictures) {
    const TBmpFile bmp = Load(name);
    EXPECT_EQ(bmp.Planes, 1) << name;
    EXPECT_EQ(bmp.BitsPerPixel, 8) << name;
    EXPECT_EQ(bmp.Compression, 0u) << name;
    EXPECT_FALSE(bmp.Colours.empty()) << name;
    EXPECT_LE(bmp.Colours.size(), 256u) << name;
  }
}

TEST(DemoPictures, BackgroundFillsTheWindow) {
  const TBmpFile background = Load("backgrnd.bmp");
  EXPECT_EQ(background.Width, kWindowWidth);
  EXPECT_EQ(background.Height, kWindowHeight);
}

TEST(DemoPictures, BackgroundKeepsTextsLegible) {
  const TBmpFile background = Load("backgrnd.bmp");
  ASSERT_EQ(background.Width, kWindowWidth);
  ASSERT_EQ(background.Height, kWindowHeight);
  for (const TArea& area : kLightAreas) {
    EXPECT_GE(LuminanceRange(background, area).first, kMinLightLuminance) << area.Name;
  }
  EXPECT_LE(LuminanceRange(background, kVerdict).second, kMaxDarkLuminance) << kVerdict.Name;
}

TEST(DemoPictures, BackgroundFramesTheProgressBar) {
  const TBmpFile background = Load("backgrnd.bmp");
  ASSERT_EQ(background.Width, kWindowWidth);
  const TArea& bar = kProgressBar;
  const uint32_t trough = background.ColourAt(bar.Left, bar.Top);
  const auto [darkest, lightest] = LuminanceRange(background, bar);
  EXPECT_EQ(darkest, lightest) << "the empty bar is not one plain colour";
  for (int x = bar.Left - 1; x <= bar.Right; ++x) {
    EXPECT_NE(background.ColourAt(x, bar.Top - 1), trough) << "no groove above x " << x;
    EXPECT_NE(background.ColourAt(x, bar.Bottom), trough) << "no groove below x " << x;
  }
  for (int y = bar.Top; y < bar.Bottom; ++y) {
    EXPECT_NE(background.ColourAt(bar.Left - 1, y), trough) << "no groove left of y " << y;
    EXPECT_NE(background.ColourAt(bar.Right, y), trough) << "no groove right of y " << y;
  }
}

TEST(DemoPictures, SlotsShareOneSizeThatFitsTheRows) {
  const TBmpFile first = Load(kSlots[0].Passive);
  EXPECT_LE(first.Height, kMaxSlotHeight);
  EXPECT_LE(first.Width, kMaxSlotWidth);
  for (const TSlotFiles& slot : kSlots) {
    for (const char* name : {slot.Passive, slot.Active}) {
      const TBmpFile bmp = Load(name);
      EXPECT_EQ(bmp.Width, first.Width) << name;
      EXPECT_EQ(bmp.Height, first.Height) << name;
    }
  }
}

TEST(DemoPictures, ActiveSlotsAreLit) {
  for (const TSlotFiles& slot : kSlots) {
    const TBmpFile passive = Load(slot.Passive);
    const TBmpFile active = Load(slot.Active);
    ASSERT_EQ(passive.Indexes.size(), active.Indexes.size()) << slot.Active;
    size_t changed = 0;
    for (int y = 0; y < passive.Height; ++y) {
      for (int x = 0; x < passive.Width; ++x)
        changed += passive.ColourAt(x, y) != active.ColourAt(x, y);
    }
    EXPECT_GE(changed * kMinLitShare, passive.Indexes.size()) << slot.Active;
  }
}

// A slot's corners show the background beneath it, or the picture would show as a box.
TEST(DemoPictures, SlotCornersBlendIntoTheBackground) {
  const TBmpFile background = Load("backgrnd.bmp");
  ASSERT_EQ(background.Width, kWindowWidth);
  for (const TSlotFiles& slot : kSlots) {
    for (const char* name : {slot.Passive, slot.Active}) {
      const TBmpFile bmp = Load(name);
      for (const auto& [x, y] : {std::pair{0, 0},
                                 {bmp.Width - 1, 0},
                                 {0, bmp.Height - 1},
                                 {bmp.Width - 1, bmp.Height - 1}}) {
        EXPECT_EQ(bmp.ColourAt(x, y), background.ColourAt(kSlotLeft + x, slot.Top + y))
            << name << " corner " << x << "," << y;
      }
    }
  }
}

// The runner ANDs the mask in, then ORs the image: the mask must be white exactly where
// the background is to stay, and the image black there.
TEST(DemoPictures, MarksMatchTheirMasks) {
  for (const TMarkFiles& mark : kMarks) {
    const TBmpFile image = Load(mark.Image);
    const TBmpFile mask = Load(mark.Mask);
    ASSERT_EQ(image.Width, mask.Width) << mark.Image;
    ASSERT_EQ(image.Height, mask.Height) << mark.Image;
    EXPECT_LE(image.Width, kMaxMarkWidth) << mark.Image;
    EXPECT_LE(image.Height, kMaxMarkHeight) << mark.Image;
    int markPixels = 0;
    for (int y = 0; y < mask.Height; ++y) {
      for (int x = 0; x < mask.Width; ++x) {
        const uint32_t colour = mask.ColourAt(x, y);
        ASSERT_TRUE(colour == kBlack || colour == kWhite) << mark.Mask << " at " << x << "," << y;
        if (colour == kBlack) {
          ++markPixels;
        } else {
          EXPECT_EQ(image.ColourAt(x, y), kBlack) << mark.Image << " at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(markPixels, 0) << mark.Mask << " hides nothing";
  }
}

// The window's palette comes from aa.bmp; on a palette display the texts and the bar
// can only show in colours it holds.
TEST(DemoPictures, WindowPaletteHoldsTheRunnersColours) {
  const TBmpFile palette = Load("aa.bmp");
  for (uint32_t colour : {kBlack, kBlue, kGreen, kRed}) {
    EXPECT_NE(std::find(palette.Colours.begin(), palette.Colours.end(), colour),
              palette.Colours.end())
        << std::hex << colour;
  }
}

}  // namespace
