// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// An uncompressed indexed BMP as the tests see it: the header fields that matter to
// the runner, the colour table and the pixel indexes, top row first.
struct TBmpFile {
  int32_t Width = 0;
  int32_t Height = 0;
  int Planes = 0;
  int BitsPerPixel = 0;
  uint32_t Compression = 0;
  std::vector<uint32_t> Colours;  // 0xRRGGBB
  std::vector<uint8_t> Indexes;   // Width * Height, row by row from the top

  uint32_t ColourAt(int x, int y) const { return Colours[Indexes[y * Width + x]]; }
};

// Reads a 4- or 8-bit BMP with a 40-byte information header. False, with the reason
// in *error, for anything else or a file too short for what its header says.
bool ReadBmpFile(const std::filesystem::path& path, TBmpFile* bmp, std::string* error);
