// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/KitFixture.h"


namespace fs = std::filesystem;

namespace {

// Fills a scratch directory with the runner's pictures when the fixture is built, each slot and
// mark in a colour of its own. Tests then add, replace or remove files by name through Write() and
// Remove().
const char* const kSlotNames[4][2] = {
    {"ap.bmp", "aa.bmp"}, {"bp.bmp", "ba.bmp"}, {"cp.bmp", "ca.bmp"}, {"dp.bmp", "da.bmp"}};
const char* const kMarkNames[3][2] = {
    {"mr.bmp", "mr_.bmp"}, {"mw.bmp", "mw_.bmp"}, {"mp.bmp", "mp_.bmp"}};

}  // namespace

TKitFixture::TKitFixture() {
  Write("backgrnd.bmp", MakeSolidBmp8(640, 480, kBackground));
  for (int k = 0; k < 4; ++k) {
    Write(kSlotNames[k][0], MakeSolidBmp8(kSlotWidth, kSlotHeight, kPassive[k]));
    Write(kSlotNames[k][1], MakeSolidBmp8(kSlotWidth, kSlotHeight, kActive[k]));
  }
  const TRgb black{0, 0, 0};
  const TRgb white{255, 255, 255};
  // With kMarkSize 20, columns 0 to 9 take entry 1 and the others entry 0: the mark's colour
  // beside black in the first file, black beside white in the second.
  const auto leftHalf = [](int x, int) { return x < kMarkSize / 2 ? 1 : 0; };
  for (int m = 0; m < 3; ++m) {
    Write(kMarkNames[m][0], MakeBmp8(kMarkSize, kMarkSize, {black, kMarks[m]}, leftHalf));
    Write(kMarkNames[m][1], MakeBmp8(kMarkSize, kMarkSize, {white, black}, leftHalf));
  }
  Write("about.bmp", MakeSolidBmp8(200, 100, kAbout));
}

TKitFixture::~TKitFixture() = default;

void TKitFixture::Write(const std::string& name, const std::string& bytes) const {
  WriteFile(Path(name), bytes);
}

void TKitFixture::Remove(const std::string& name) const { fs::remove(Dir() / name); }
