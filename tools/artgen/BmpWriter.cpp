// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/artgen/BmpWriter.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>

namespace {

// Writes a palette image as an uncompressed BMP with 4 or 8 bits per pixel. The whole file is
// assembled in memory in the order headers, colour table, pixel rows, and opened for writing only
// at the end, so a rejected image leaves an existing file untouched. The sizes here give the pixel
// offset stored in the header.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kColourEntrySize = 4;
// 2835 pixels per metre is 72 dots per inch, what paint programs write.
constexpr int32_t kPixelsPerMetre = 2835;

// Low byte first, as BMP requires: 0x1234 becomes 34 12.
void PutU16(QByteArray* out, uint16_t value) {
  out->append(static_cast<char>(value & 0xFF));
  out->append(static_cast<char>(value >> 8));
}

void PutU32(QByteArray* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out->append(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

bool WriteIndexedBmp(const QString& path, const QImage& indexed, int bitsPerPixel) {
  if (bitsPerPixel != 4 && bitsPerPixel != 8) return false;
  if (indexed.format() != QImage::Format_Indexed8 || indexed.isNull()) return false;
  const QList<QRgb> table = indexed.colorTable();
  // Four bits can address at most 16 colours, eight bits 256.
  if (table.isEmpty() || table.size() > (1 << bitsPerPixel)) return false;

  const int width = indexed.width();
  const int height = indexed.height();
  // Rows are padded to whole 4-byte units: 9 pixels at 4 bits are 36 bits, which take 8 bytes.
  const int rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
  const uint32_t tableBytes = table.size() * kColourEntrySize;
  const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + tableBytes;
  const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes) * height;

  QByteArray out;
  out.reserve(pixelOffset + pixelBytes);
  out.append("BM");
  PutU32(&out, pixelOffset + pixelBytes);
  PutU32(&out, 0);  // two reserved words
  PutU32(&out, pixelOffset);

  PutU32(&out, kInfoHeaderSize);
  PutU32(&out, width);
  PutU32(&out, height);  // positive: rows are stored bottom-up
  PutU16(&out, 1);       // planes
  PutU16(&out, bitsPerPixel);
  PutU32(&out, 0);  // BI_RGB, no compression
  PutU32(&out, pixelBytes);
  PutU32(&out, kPixelsPerMetre);
  PutU32(&out, kPixelsPerMetre);
  PutU32(&out, table.size());  // colours used
  PutU32(&out, 0);             // all colours important

  for (QRgb colour : table) {
    // Table entries are stored blue, green, red, then a zero byte.
    out.append(static_cast<char>(qBlue(colour)));
    out.append(static_cast<char>(qGreen(colour)));
    out.append(static_cast<char>(qRed(colour)));
    out.append('\0');
  }

  for (int y = height - 1; y >= 0; --y) {
    const uchar* source = indexed.constScanLine(y);
    // The zero fill supplies the padding and lets nibbles be combined with OR.
    QByteArray row(rowBytes, '\0');
    for (int x = 0; x < width; ++x) {
      const uchar index = source[x];
      // An index beyond the table has no colour, so the image is refused. This also keeps 4-bit
      // indices below 16.
      if (index >= table.size()) return false;
      if (bitsPerPixel == 8) {
        row[x] = static_cast<char>(index);
      } else {
        // The left pixel of each pair goes in the high nibble.
        const int shift = (x % 2 == 0) ? 4 : 0;
        // Indices 3 and 10 pack into 0x3A.
        row[x / 2] = static_cast<char>(static_cast<uchar>(row[x / 2]) | (index << shift));
      }
    }
    out.append(row);
  }

  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Flushing before the result is returned lets an error in writing out buffered data count as
  // failure.
  return file.write(out) == out.size() && file.flush();
}
