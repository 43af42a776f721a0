// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Builds the bytes of small BMP files for fixtures.
struct TRgb {
  uint8_t R, G, B;
  bool operator==(const TRgb&) const = default;
};

// An 8-bit picture with the given colour table; pixel(x, y) picks the entry.
std::string MakeBmp8(int width, int height, const std::vector<TRgb>& table,
                     const std::function<int(int x, int y)>& pixel);

// A one-colour 8-bit picture.
std::string MakeSolidBmp8(int width, int height, TRgb colour);

// A 24-bit picture without a colour table.
std::string MakeBmp24(int width, int height, TRgb colour);

// An 8-bit RLE picture of a few bytes that declares any size: one colour, and an
// end-of-picture mark at once (what is left is the first colour).
std::string MakeRleBmp8(int width, int height, TRgb colour);
