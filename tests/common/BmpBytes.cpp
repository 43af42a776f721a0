// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/BmpBytes.h"

#include <fstream>

namespace {

// Builds complete BMP files in memory, byte by byte and little-endian whatever the machine. The
// picture makers work out their pixel size first, because Headers() writes the file size and pixel
// offset before any colour table or pixel is appended. A maker must then append exactly the table
// entries and pixel bytes it declared.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Headers(int width, int height, int bits, int colours, uint32_t pixelBytes,
                    uint32_t compression = 0) {
  // The 14-byte file header, the 40-byte info header and four bytes per table entry come before
  // the pixels: 54 without a table, 58 with one colour.
  const uint32_t offset = 14 + 40 + 4 * colours;
  std::string out = "BM";
  Put32(&out, offset + pixelBytes);
  Put32(&out, 0);
  Put32(&out, offset);
  Put32(&out, 40);
  Put32(&out, static_cast<uint32_t>(width));
  Put32(&out, static_cast<uint32_t>(height));
  Put16(&out, 1);
  Put16(&out, static_cast<uint16_t>(bits));
  Put32(&out, compression);
  Put32(&out, pixelBytes);
  Put32(&out, 2835);
  Put32(&out, 2835);
  Put32(&out, static_cast<uint32_t>(colours));
  Put32(&out, 0);
  return out;
}

}  // namespace

std::string MakeBmp8(int width, int height, const std::vector<TRgb>& table,
                     const std::function<int(int x, int y)>& pixel) {
  // BMP rows are padded to a multiple of four bytes: width 5 gives (5 + 3) / 4 * 4 = 8.
  const int stride = (width + 3) / 4 * 4;
  std::string out = Headers(width, height, 8, static_cast<int>(table.size()),
                            static_cast<uint32_t>(stride * height));
  for (const TRgb& c : table) {
    out.push_back(static_cast<char>(c.B));
    out.push_back(static_cast<char>(c.G));
    out.push_back(static_cast<char>(c.R));
    out.push_back(0);
  }
  // A positive height means the bottom row is stored first, so y counts down and pixel() still
  // sees 0 as the top row.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < stride; ++x) out.push_back(static_cast<char>(x < width ? pixel(x, y) : 0));
  }
  return out;
}

std::string MakeSolidBmp8(int width, int height, TRgb colour) {
  return MakeBmp8(width, height, {colour}, [](int, int) { return 0; });
}

std::string MakeBmp24(int width, int height, TRgb colour) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string out = Headers(width, height, 24, 0, static_cast<uint32_t>(stride * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < stride; ++x) {
      const int channel = x % 3;
      out.push_back(static_cast<char>(x >= width * 3 ? 0
                                      : channel == 0 ? colour.B
                                      : channel == 1 ? colour.G
                                                     : colour.R));
    }
  }
  return out;
}

std::string MakeRleBmp8(int width, int height, TRgb colour) {
  constexpr uint32_t kRle8 = 1;
  // Built from a list of two chars, since a C string would end at the leading zero.
  const std::string endOfPicture = {0, 1};
  std::string out = Headers(width, height, 8, 1, endOfPicture.size(), kRle8);
  out += {static_cast<char>(colour.B), static_cast<char>(colour.G), static_cast<char>(colour.R), 0};
  return out + endOfPicture;
}
