// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/artgen/HandPointer.h"

#include <QDir>
#include <QImage>
#include <array>

#include "tools/artgen/BmpWriter.h"

namespace {

// The pointer pixel by pixel: '#' black outline, 'o' white fill, '.' clear. The
// index finger points up; its tip's top pixel is the hot spot.
constexpr int kSide = 32;
// Rows run top to bottom and characters left to right, so kHand[y][x] is the pixel at (x, y). Each
// string must hold kSide characters, since the loop in WriteHandPointer reads that many without
// checking. Row 2 has its outline in columns 7 to 9, and the middle one gives the hot spot (8, 2)
// in HandPointer.h; shifting the drawing means changing those constants too.
constexpr std::array<const char*, kSide> kHand = {
    "................................",  //
    "................................",  //
    ".......###......................",  //
    "......#ooo#.....................",  //
    "......#ooo#.....................",  //
    "......#ooo#.....................",  //
    "......#ooo#.....................",  //
    "......#ooo####..................",  //
    "......#ooo#ooo####..............",  //
    "......#ooo#ooo#ooo#.............",  //
    "......#ooo#ooo#ooo###...........",  //
    "......#ooo#ooo#ooo#oo#..........",  //
    "..###.#ooo#ooo#ooo#oo#..........",  //
    ".#ooo##oooooooooooooo#..........",  //
    ".#ooooooooooooooooooo#..........",  //
    ".#ooooooooooooooooooo#..........",  //
    "..#oooooooooooooooooo#..........",  //
    "..#oooooooooooooooooo#..........",  //
    "...#ooooooooooooooooo#..........",  //
    "....#oooooooooooooooo#..........",  //
    ".....#ooooooooooooooo#..........",  //
    "......#ooooooooooooo#...........",  //
    "......#ooooooooooooo#...........",  //
    ".......#ooooooooooo#............",  //
    ".......#ooooooooooo#............",  //
    ".......#############............",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
};

}  // namespace

bool WriteHandPointer(const QString& dir, QString* failed) {
  // Index 0 is the clear ground, 1 the black outline, 2 the white fill.
  QImage hand(kSide, kSide, QImage::Format_Indexed8);
  // The table has to be in place before the loop, because setPixel on an indexed image rejects an
  // index beyond the colour table.
  hand.setColorTable({kHandClearColour, qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const char cell = kHand[y][x];
      // Any character other than '#' and 'o' becomes clear ground, so a mistyped cell leaves a
      // hole rather than an error.
      hand.setPixel(x, y, cell == '#' ? 1 : cell == 'o' ? 2 : 0);
    }
  }
  const QString path = QDir(dir).filePath(QStringLiteral("hand.bmp"));
  // Three colours fit well within the 16 of a 4-bit BMP, and the picture is already indexed, so it
  // needs no quantizing.
  if (WriteIndexedBmp(path, hand, 4)) return true;
  *failed = path;
  return false;
}
