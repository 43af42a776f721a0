#pragma once

#include <QImage>

#include <filesystem>
#include <string_view>

// The failure numbers the runner reports for pictures.
constexpr unsigned kFailureNotBmp = 32735;         // missing, unreadable or not a BMP
constexpr unsigned kFailureNoColorTable = 32739;   // empty colour table, or not convertible

// What reading a picture gave: the image, or the failure number and its reason.
struct TPictureResult {
  QImage Image;                // in a screen format (ARGB32 or RGB32); null on failure
  QVector<QRgb> ColorTable;    // the file's colour table, entry by entry
  unsigned Failure = 0;        // 0, kFailureNotBmp or kFailureNoColorTable
  std::string Reason;          // the failure in words (Russian, UTF-8), empty on success
};

// Checks the bytes of a BMP file as the runner does before it decodes them: the file
// header, an information header of 12, 40, 108 or 124 bytes with one plane, sane sizes
// (at most 64 megapixels, pixel data inside the file) and a non-empty colour table.
// Never allocates for what the header promises.
TPictureResult CheckBmp(std::string_view bytes);

// Reads a BMP file and decodes it with its colour table honoured. Missing files,
// unreadable files and files that fail CheckBmp give the failure number.
TPictureResult LoadPicture(const std::filesystem::path& path);
