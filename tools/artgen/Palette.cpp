// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/artgen/Palette.h"

#include <QHash>
#include <array>

namespace {

// Builds a colour table and maps true-colour pictures onto it as 8-bit indexed images. MakePalette
// takes the required colours first, mixing the blend tones with Mix, and gives up if they alone
// overflow the table; filler colours go in only afterwards. Quantize then picks an entry for each
// pixel by the weighted Distance. No state is kept between calls, so the caller passes the
// finished palette on.
constexpr int kMaxColours = 256;
constexpr std::array<QRgb, 16> kVga = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};
// 255 is 15 steps of 17, so the ramp has 16 greys and ends exactly on white.
constexpr int kGreyStep = 17;
constexpr std::array<int, 5> kCubeLevels = {0, 64, 128, 192, 255};
constexpr std::array<int, 3> kBlendQuarters = {1, 2, 3};
// Weights of the colour distance: the eye is most sensitive to green, least to blue.
constexpr int kRedWeight = 3;
constexpr int kGreenWeight = 4;
constexpr int kBlueWeight = 2;

// The share of b is quarters / 4, and the added 2 rounds to nearest: from 0 to 255 the three tones
// are 64, 128 and 191.
QRgb Mix(QRgb a, QRgb b, int quarters) {
  auto channel = [quarters](int x, int y) { return (x * (4 - quarters) + y * quarters + 2) / 4; };
  return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
              channel(qBlue(a), qBlue(b)));
}

// The squared distance is enough for comparing; its maximum, 9 * 255 * 255 = 585225, fits an int.
int Distance(QRgb a, QRgb b) {
  const int red = qRed(a) - qRed(b);
  const int green = qGreen(a) - qGreen(b);
  const int blue = qBlue(a) - qBlue(b);
  return kRedWeight * red * red + kGreenWeight * green * green + kBlueWeight * blue * blue;
}

}  // namespace

QList<QRgb> VgaPalette() { return QList<QRgb>(kVga.begin(), kVga.end()); }

QList<QRgb> MakePalette(const QList<QRgb>& exact, const QList<TBlendPair>& blends) {
  QList<QRgb> palette;
  auto add = [&palette](QRgb colour) {
    // Forces full alpha, so colours differing only in alpha count as duplicates.
    colour = qRgb(qRed(colour), qGreen(colour), qBlue(colour));
    if (!palette.contains(colour)) palette.append(colour);
  };
  for (QRgb colour : kVga) add(colour);
  for (QRgb colour : exact) add(colour);
  for (const TBlendPair& pair : blends) {
    for (int quarters : kBlendQuarters) add(Mix(pair.first, pair.second, quarters));
  }
  if (palette.size() > kMaxColours) return {};
  // The ramp and the cube only fill the room left: they serve colours nobody planned.
  for (int grey = 0; grey <= 255 && palette.size() < kMaxColours; grey += kGreyStep) {
    add(qRgb(grey, grey, grey));
  }
  for (int red : kCubeLevels) {
    for (int green : kCubeLevels) {
      for (int blue : kCubeLevels) {
        // Duplicates take no room: with no exact colours or blends, the table ends at 139 entries.
        if (palette.size() < kMaxColours) add(qRgb(red, green, blue));
      }
    }
  }
  return palette;
}

QImage Quantize(const QImage& picture, const QList<QRgb>& palette) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  QImage indexed(source.size(), QImage::Format_Indexed8);
  indexed.setColorTable(palette);
  // Remembers the index found for each distinct colour, so the palette is searched once per
  // colour, not per pixel.
  QHash<QRgb, uchar> nearest;
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      const QRgb colour = in[x] | 0xFF000000u;
      auto found = nearest.constFind(colour);
      if (found == nearest.constEnd()) {
        int best = 0;
        for (int i = 1; i < palette.size(); ++i) {
          if (Distance(colour, palette[i]) < Distance(colour, palette[best])) best = i;
        }
        // The index fits a uchar as long as the palette has at most 256 entries.
        found = nearest.insert(colour, static_cast<uchar>(best));
      }
      out[x] = *found;
    }
  }
  return indexed;
}
