// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/demo/BmpFile.h"

#include <fstream>
#include <iterator>

namespace {

// Decodes a bottom-up indexed bitmap, read whole into memory, into a list of colours and indexes
// with the top row first. ReadBmpFile checks the header, the place of the colour table and the
// file's length before it copies either out, with U32 and U16 assembling the little-endian fields.
// After a false return the output may be partly filled.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

// Each byte passes through uint8_t first, since a negative char would spread its sign over the
// higher bytes.
uint32_t U32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

uint16_t U16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

}  // namespace

bool ReadBmpFile(const std::filesystem::path& path, TBmpFile* bmp, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return *error = "cannot read", false;
  if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes.compare(0, 2, "BM") != 0) {
    return *error = "not a BMP", false;
  }
  if (U32(bytes, 14) != kInfoHeaderSize)
    return *error = "information header is not 40 bytes", false;
  bmp->Width = static_cast<int32_t>(U32(bytes, 18));
  bmp->Height = static_cast<int32_t>(U32(bytes, 22));
  bmp->Planes = U16(bytes, 26);
  bmp->BitsPerPixel = U16(bytes, 28);
  bmp->Compression = U32(bytes, 30);
  const uint32_t used = U32(bytes, 46);
  if (bmp->BitsPerPixel != 4 && bmp->BitsPerPixel != 8) return *error = "not 4 or 8 bits", false;
  if (bmp->Width <= 0 || bmp->Height <= 0) return *error = "not a bottom-up picture", false;
  // A zero count means the full table: 16 colours at 4 bits, 256 at 8.
  const size_t colours = used != 0 ? used : size_t{1} << bmp->BitsPerPixel;
  const size_t tableAt = kFileHeaderSize + kInfoHeaderSize;
  const size_t pixelsAt = U32(bytes, 10);
  if (pixelsAt < tableAt + colours * 4) return *error = "pixels overlap the colour table", false;
  // Rows are padded to a multiple of four bytes: 92 pixels at 4 bits are 368 bits, (368 + 31) / 32
  // = 12 words, so 48 bytes.
  const size_t rowBytes = (bmp->Width * bmp->BitsPerPixel + 31) / 32 * 4;
  if (bytes.size() < pixelsAt + rowBytes * bmp->Height) return *error = "pixels cut short", false;

  bmp->Colours.clear();
  for (size_t i = 0; i < colours; ++i) {
    const size_t at = tableAt + i * 4;
    bmp->Colours.push_back(static_cast<uint8_t>(bytes[at + 2]) << 16 |
                           static_cast<uint8_t>(bytes[at + 1]) << 8 |
                           static_cast<uint8_t>(bytes[at]));
  }
  bmp->Indexes.assign(static_cast<size_t>(bmp->Width) * bmp->Height, 0);
  for (int32_t y = 0; y < bmp->Height; ++y) {
    const size_t row = pixelsAt + (bmp->Height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < bmp->Width; ++x) {
      uint8_t index = static_cast<uint8_t>(bytes[row + x * bmp->BitsPerPixel / 8]);
      // Two pixels share a byte, the left one in the high half: x 5 reads byte 2 of the row and
      // takes its low four bits.
      if (bmp->BitsPerPixel == 4) index = (x % 2 == 0) ? index >> 4 : index & 0x0F;
      // Checked here so that ColourAt can look up Colours without a check of its own.
      if (index >= colours) return *error = "pixel beyond the colour table", false;
      bmp->Indexes[y * bmp->Width + x] = index;
    }
  }
  return true;
}
