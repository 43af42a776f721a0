// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

// The failure numbers the runner reports for pictures.
constexpr unsigned kFailureNotBmp = 32735;        // missing, unreadable or not a BMP
constexpr unsigned kFailureNoColorTable = 32739;  // empty colour table, or not convertible

// What reading a picture gave: the image, or the failure number and its reason.
struct TPictureResult {
  // Pictures of 1, 4 or 8 bits per pixel stay indexed (Indexed8, a colour for every
  // index); others come in a screen format (RGB32). Null on failure.
  QImage Image;
  QVector<QRgb> ColorTable;  // the file's colour table, entry by entry
  unsigned Failure = 0;      // 0, kFailureNotBmp or kFailureNoColorTable
  std::string Reason;        // the failure in words (Russian, UTF-8), empty on success
};

// The largest picture a caller will take. The loader never takes more than 64
// megapixels; a caller may ask for less, in all and on each side.
struct TPictureLimit {
  std::uint64_t MaxPixels = 64ull * 1024 * 1024;
  std::int64_t MaxSide = std::numeric_limits<std::int64_t>::max();
};

// Checks the bytes of a BMP file as the runner does before it decodes them: the file
// header, an information header of 12, 40, 108 or 124 bytes with one plane, sane sizes
// (within the limit, pixel data inside the file) and a non-empty colour table. A picture
// over the limit gives kFailureNotBmp. Never allocates for what the header promises.
// On success Image stays null and ColorTable holds the table; on failure it is empty.
TPictureResult CheckBmp(std::string_view bytes, const TPictureLimit& limit = {});

// Reads a BMP file and decodes it with its colour table honoured. Missing or
// unreadable files, directories, devices and files over 512 MB give kFailureNotBmp; files
// that fail CheckBmp its number (nothing over the limit is decoded); a picture the
// decoder cannot read kFailureNoColorTable.
TPictureResult LoadPicture(const std::filesystem::path& path, const TPictureLimit& limit = {});

// Decodes the bytes of a BMP file as LoadPicture does, for pictures that are no files
// (the runner's own button faces).
TPictureResult DecodeBmp(std::string_view bytes, const TPictureLimit& limit = {});
