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

