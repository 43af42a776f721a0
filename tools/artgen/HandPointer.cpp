#include "tools/artgen/HandPointer.h"

#include <QDir>
#include <QImage>
#include <array>

namespace {

// The pointer pixel by pixel: '#' black outline, 'o' white fill, '.' transparent. The
// index finger points up; its tip's top pixel is the hot spot.
constexpr int kSide = 32;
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
  QImage hand(kSide, kSide, QImage::Format_ARGB32);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const char cell = kHand[y][x];
      hand.setPixel(x, y,
                    cell == '#'   ? qRgba(0, 0, 0, 255)
                    : cell == 'o' ? qRgba(255, 255, 255, 255)
                                  : qRgba(0, 0, 0, 0));
    }
  }
  const QString path = QDir(dir).filePath(QStringLiteral("hand.png"));
  if (hand.save(path, "PNG")) return true;
  *failed = path;
  return false;
}
