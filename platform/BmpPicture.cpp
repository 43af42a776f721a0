// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BmpPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/OutsideFile.h"

// A BMP file, every number little-endian (u = unsigned, i = signed, bits in the name):
//   file    = "BM" fileSize:u32 reserved:u32 pixelOffset:u32 info [masks] table pixels
//   info    = core | windows
//   core    = 12:u32 width:u16 height:u16 planes:u16 bpp:u16                 (OS/2)
//   windows = size:u32 width:i32 height:i32 planes:u16 bpp:u16 compression:u32
//             sizeImage:u32 xPerMetre:i32 yPerMetre:i32 clrUsed:u32 clrImportant:u32
//             and up to `size` bytes more (40, 108 for V4, 124 for V5)
//   masks   = red:u32 green:u32 blue:u32, only after a 40-byte header with compression 3
//             (a V4 or V5 header holds them at the same offset); without compression 3
//             a colour takes 5 bits at 16 bpp (x rrrrr ggggg bbbbb), 8 above
//   table   = clrUsed entries, or 2^bpp when clrUsed is 0 and bpp <= 8, none otherwise;
//             blue green red (3 bytes after a core header, 4 with a reserved byte after
//             the others)
//   pixels  = from pixelOffset: rows of ((width * bpp + 31) / 32) * 4 bytes, bottom row
//             first (top row first when height < 0); or the RLE stream of compression
//             1 (8 bpp) or 2 (4 bpp), sizeImage bytes long when sizeImage is given.
// fileSize is not trusted: old painting programs wrote it wrong.

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint64_t kBitFieldMasksSize = 12;
// Where the red, green and blue masks of compression 3 are: after a 40-byte header, or
// inside a V4 or V5 one, at the same offset either way.
constexpr std::size_t kMasksOffset = 54;
constexpr std::uint32_t kDefaultMasks16[3] = {0x7C00, 0x03E0, 0x001F};
constexpr std::uint32_t kDefaultMasks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr std::uint64_t kMaxPaletteEntries = 256;
constexpr std::uint64_t kMaxPixels = TPictureLimit().MaxPixels;
constexpr std::uint64_t kMegapixel = 1024 * 1024;
// No picture within kMaxPixels comes near this; a bigger file is not read into memory.
constexpr std::uintmax_t kMaxFileBytes = 512ull * 1024 * 1024;

std::uint32_t U16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

std::uint32_t U32(std::string_view bytes, std::size_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

TPictureResult Fail(unsigned failure, std::string reason) {
  TPictureResult result;
  result.Failure = failure;
  result.Reason = std::move(reason);
  return result;
}

TPictureResult NotBmp(std::string reason) { return Fail(kFailureNotBmp, std::move(reason)); }

TPictureResult BadTable(std::string reason) {
  return Fail(kFailureNoColorTable, std::move(reason));
}

bool KnownHeaderSize(std::uint32_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == kV4HeaderSize ||
         size == kV5HeaderSize;
}

bool KnownBitsPerPixel(std::uint32_t bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

bool CompressionFits(std::uint32_t compression, std::uint32_t bpp) {
  switch (compression) {
    case kRgb:
      return true;
    case kRle8:
      return bpp == 8;
    case kRle4:
      return bpp == 4;
    case kBitFields:
      return bpp == 16 || bpp == 32;
    default:
      return false;
  }
}

// Where a checked picture's pixels are and how they are laid out.
struct TBmpLayout {
  QSize Size;
  std::int64_t Height = 0;  // negative: top row first
  std::uint64_t PixelOffset = 0;
  std::uint32_t Bpp = 0;
  std::uint32_t Compression = kRgb;
  std::uint32_t Masks[3] = {0, 0, 0};  // red, green, blue of a true-colour picture
};

// CheckBmp, also giving the picture's layout for decoding it.
// The fields of a BMP's file and information headers that the checks need.
struct TBmpHeader {
  std::uint32_t HeaderSize = 0;
  bool Core = false;  // the 12-byte header of OS/2, with 16-bit sizes and 3-byte entries
  std::uint64_t PixelOffset = 0;
  // Signed 64-bit so that -2^31 has a magnitude and products cannot overflow.
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // negative: rows top down
  std::uint32_t Planes = 0;
  std::uint32_t Bpp = 0;
  std::uint32_t Compression = kRgb;
  std::uint32_t SizeImage = 0;
  std::uint32_t ClrUsed = 0;
  std::int64_t Rows() const { return Height < 0 ? -Height : Height; }
};

// Where the colour table lies in the file.
struct TTableSpan {
  std::uint64_t Start = 0;
  std::uint64_t End = 0;
  std::uint64_t EntrySize = 4;
};

using TCheck = std::optional<TPictureResult>;  // a failure, or nothing when all is well

TCheck ReadHeaders(std::string_view bytes, TBmpHeader* h) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
    return NotBmp("не BMP: нет подписи BM");
  }
  if (bytes.size() < kFileHeaderSize + 4) return NotBmp("файл обрезан: нет заголовка");
  h->PixelOffset = U32(bytes, 10);
  h->HeaderSize = U32(bytes, kFileHeaderSize);
  if (!KnownHeaderSize(h->HeaderSize)) {
    return NotBmp("размер заголовка " + std::to_string(h->HeaderSize) + " не поддерживается");
  }
  if (bytes.size() < kFileHeaderSize + h->HeaderSize) {
    return NotBmp("файл обрезан: заголовок неполный");
  }
  const std::size_t info = kFileHeaderSize;
  h->Core = h->HeaderSize == kCoreHeaderSize;
  if (h->Core) {
    h->Width = U16(bytes, info + 4);
    h->Height = U16(bytes, info + 6);
    h->Planes = U16(bytes, info + 8);
    h->Bpp = U16(bytes, info + 10);
  } else {
    h->Width = static_cast<std::int32_t>(U32(bytes, info + 4));
    h->Height = static_cast<std::int32_t>(U32(bytes, info + 8));
    h->Planes = U16(bytes, info + 12);
    h->Bpp = U16(bytes, info + 14);
    h->Compression = U32(bytes, info + 16);
    h->SizeImage = U32(bytes, info + 20);
    h->ClrUsed = U32(bytes, info + 32);
  }
  return std::nullopt;
}

TCheck CheckDimensions(const TBmpHeader& h, const TPictureLimit& limit) {
  if (h.Planes != 1) return NotBmp("число плоскостей " + std::to_string(h.Planes));
  if (h.Width <= 0) return NotBmp("ширина " + std::to_string(h.Width));
  if (h.Height == 0) return NotBmp("высота 0");
  if (!KnownBitsPerPixel(h.Bpp)) {
    return NotBmp(std::to_string(h.Bpp) + " бит на точку не поддерживается");
  }
  if (!CompressionFits(h.Compression, h.Bpp)) {
    return NotBmp("сжатие " + std::to_string(h.Compression) + " при " + std::to_string(h.Bpp) +
                  " бит на точку не поддерживается");
  }
  const std::uint64_t maxPixels = std::min(limit.MaxPixels, kMaxPixels);
  if (static_cast<std::uint64_t>(h.Width) * static_cast<std::uint64_t>(h.Rows()) > maxPixels) {
    return NotBmp("картинка больше " + std::to_string(maxPixels / kMegapixel) + " мегапикселей");
  }
  if (h.Width > limit.MaxSide || h.Rows() > limit.MaxSide) {
    return NotBmp("сторона картинки больше " + std::to_string(limit.MaxSide) + " точек");
  }
  return std::nullopt;
}

TCheck CheckColourTable(std::string_view bytes, const TBmpHeader& h, TTableSpan* table) {
  // Every picture gives a palette, so even a true-colour one must carry a table.
  const std::uint64_t entries = h.ClrUsed != 0 ? h.ClrUsed : h.Bpp <= 8 ? 1ull << h.Bpp : 0;
  if (entries == 0) {
    return BadTable("нет таблицы цветов (" + std::to_string(h.Bpp) + " бит на точку)");
  }
  if (h.Bpp <= 8 && entries > kMaxPaletteEntries) {
    return BadTable("в таблице цветов " + std::to_string(entries) + " записей, больше 256");
  }
  const bool masks = h.HeaderSize == kInfoHeaderSize && h.Compression == kBitFields;
  table->Start = kFileHeaderSize + h.HeaderSize + (masks ? kBitFieldMasksSize : 0);
  table->EntrySize = h.Core ? 3 : 4;
  table->End = table->Start + entries * table->EntrySize;
  if (table->Start > bytes.size()) return NotBmp("файл обрезан: нет масок цветов");
  if (table->End > bytes.size()) return BadTable("файл обрезан: таблица цветов неполная");
  return std::nullopt;
}

TCheck CheckPixelData(std::string_view bytes, const TBmpHeader& h, const TTableSpan& table) {
  if (h.PixelOffset > bytes.size()) return NotBmp("начало данных точек за концом файла");
  // A decoder would read such pixels from the table or ignore the offset; neither is sure.
  if (h.PixelOffset < table.End) {
    return NotBmp("начало данных точек внутри заголовка или таблицы цветов");
  }
  const std::uint64_t pixelBytes = bytes.size() - h.PixelOffset;
  const bool rle = h.Compression == kRle8 || h.Compression == kRle4;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(h.Width) * h.Bpp + 31) / 32 * 4;
  const bool pixelsFit = rle ? (h.SizeImage != 0 ? h.SizeImage <= pixelBytes : pixelBytes > 0)
                             : rowBytes * static_cast<std::uint64_t>(h.Rows()) <= pixelBytes;
  if (!pixelsFit) return NotBmp("файл обрезан: данных точек меньше, чем указано в заголовке");
  return std::nullopt;
}

TPictureResult CheckBmpSize(std::string_view bytes, const TPictureLimit& limit,
                            TBmpLayout* layout) {
  TBmpHeader h;
  TTableSpan table;
  if (TCheck failed = ReadHeaders(bytes, &h)) return *failed;
  if (TCheck failed = CheckDimensions(h, limit)) return *failed;
  if (TCheck failed = CheckColourTable(bytes, h, &table)) return *failed;
  if (TCheck failed = CheckPixelData(bytes, h, table)) return *failed;

  TPictureResult result;
  result.ColorTable.reserve(static_cast<qsizetype>((table.End - table.Start) / table.EntrySize));
  for (std::uint64_t at = table.Start; at < table.End; at += table.EntrySize) {
    const auto byte = [&](std::uint64_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    result.ColorTable.push_back(qRgb(byte(2), byte(1), byte(0)));
  }
  layout->Size = QSize(static_cast<int>(h.Width), static_cast<int>(h.Rows()));
  layout->Height = h.Height;
  layout->PixelOffset = h.PixelOffset;
  layout->Bpp = h.Bpp;
  layout->Compression = h.Compression;
  for (int i = 0; i < 3; ++i) {
    layout->Masks[i] = h.Compression == kBitFields ? U32(bytes, kMasksOffset + 4 * i)
                       : h.Bpp == 16               ? kDefaultMasks16[i]
                                                   : kDefaultMasks[i];
  }
  return result;
}

// Uncompressed pictures of 1, 4 or 8 bits per pixel, the kit's own kind, are decoded
// here: Qt's reader would first load every image format plugin, which costs a pupil
// more time at start-up than the pictures themselves. They stay indexed, a quarter of
// the memory a screen format takes: fresh memory is what a start costs most. An index
// past the colour table gives black.
QImage DecodeIndexed(std::string_view bytes, const TBmpLayout& layout, const QVector<QRgb>& table) {
  const int width = layout.Size.width();
  const int rows = layout.Size.height();
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * layout.Bpp + 31) / 32 * 4;
  const int bpp = static_cast<int>(layout.Bpp);
  const unsigned mask = (1u << bpp) - 1;
  QVector<QRgb> colours(static_cast<qsizetype>(mask) + 1);
  for (unsigned index = 0; index <= mask; ++index) {
    colours[index] = index < static_cast<unsigned>(table.size()) ? table[index] : qRgb(0, 0, 0);
  }
  QImage image(layout.Size, QImage::Format_Indexed8);
  if (image.isNull()) return image;
  image.setColorTable(colours);
  for (int y = 0; y < rows; ++y) {
    const int fileRow = layout.Height < 0 ? y : rows - 1 - y;
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data()) + layout.PixelOffset +
                     stride * static_cast<std::uint64_t>(fileRow);
    auto* out = image.scanLine(y);
    if (bpp == 8) {
      std::memcpy(out, in, static_cast<size_t>(width));
      continue;
    }
    // Pixels from the high bits of each byte down, byte after byte.
    int x = 0;
    for (const std::uint8_t* byte = in; x < width; ++byte) {
      for (int shift = 8 - bpp; shift >= 0 && x < width; shift -= bpp) {
        out[x++] = static_cast<std::uint8_t>((*byte >> shift) & mask);
      }
    }
  }
  return image;
}

// One colour of a true-colour pixel: the bits under its mask, brought to 8 bits by
// shifting, so a 5-bit 31 gives 0xF8. Pictures have always looked so here, and they must
// look the same on every machine of a class, whatever decoder its Qt brings. A colour
// wider than 8 bits keeps its top 8.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;  // the mask's lowest bit
  int Bits = 0;   // from there up to its highest bit
};

TChannel ChannelOf(std::uint32_t mask) {
  TChannel channel;
  channel.Mask = mask;
  if (mask == 0) return channel;
  while (((mask >> channel.Shift) & 1u) == 0) ++channel.Shift;
  for (std::uint32_t rest = mask >> channel.Shift; rest != 0; rest >>= 1) ++channel.Bits;
  return channel;
}

int Level(std::uint32_t pixel, const TChannel& channel) {
  const std::uint32_t value = (pixel & channel.Mask) >> channel.Shift;
  return static_cast<int>(channel.Bits <= 8 ? value << (8 - channel.Bits)
                                            : value >> (channel.Bits - 8));
}

// Uncompressed pictures of 16, 24 or 32 bits per pixel, with their masks or the usual
// ones, into the screen format.
QImage DecodeTrueColour(std::string_view bytes, const TBmpLayout& layout) {
  const int width = layout.Size.width();
  const int rows = layout.Size.height();
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * layout.Bpp + 31) / 32 * 4;
  const int pixelBytes = static_cast<int>(layout.Bpp / 8);
  const TChannel red = ChannelOf(layout.Masks[0]);
  const TChannel green = ChannelOf(layout.Masks[1]);
  const TChannel blue = ChannelOf(layout.Masks[2]);
  QImage image(layout.Size, QImage::Format_RGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < rows; ++y) {
    const int fileRow = layout.Height < 0 ? y : rows - 1 - y;
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data()) + layout.PixelOffset +
                     stride * static_cast<std::uint64_t>(fileRow);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x, in += pixelBytes) {
      std::uint32_t pixel = 0;
      for (int i = 0; i < pixelBytes; ++i) pixel |= static_cast<std::uint32_t>(in[i]) << (8 * i);
      out[x] = qRgb(Level(pixel, red), Level(pixel, green), Level(pixel, blue));
    }
  }
  return image;
}

}  // namespace

TPictureResult CheckBmp(std::string_view bytes, const TPictureLimit& limit) {
  TBmpLayout layout;
  return CheckBmpSize(bytes, limit, &layout);
}

TPictureResult LoadPicture(const std::filesystem::path& path, const TPictureLimit& limit) {
  TFileRead file = ReadOutsideFile(path, kMaxFileBytes);
  switch (file.Error) {
    case TFileError::None:
      break;
    case TFileError::Missing:
      return NotBmp("файл не найден");
    case TFileError::Directory:
      return NotBmp("это папка, а не файл");
    case TFileError::NotPlainFile:
      return NotBmp("это не обычный файл");
    case TFileError::TooLarge:
      return NotBmp("файл слишком велик для картинки");
    case TFileError::NoAccess:
    case TFileError::CannotRead:
      return NotBmp("файл не читается");
  }
  return DecodeBmp(file.Bytes, limit);
}

TPictureResult DecodeBmp(std::string_view bytes, const TPictureLimit& limit) {
  TBmpLayout layout;
  TPictureResult result = CheckBmpSize(bytes, limit, &layout);
  if (result.Failure != 0) return result;
  const bool rle = layout.Compression == kRle8 || layout.Compression == kRle4;
  if (!rle) {
    result.Image = layout.Bpp <= 8 ? DecodeIndexed(bytes, layout, result.ColorTable)
                                   : DecodeTrueColour(bytes, layout);
    if (result.Image.isNull()) {
      result.ColorTable.clear();
      return BadTable("картинку нельзя перевести для экрана");
    }
    return result;
  }
  const QSize expected = layout.Size;

  const QByteArray data =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  // The check already bounds the picture: let Qt allocate 64 megapixels of 32 bits.
  reader.setAllocationLimit(static_cast<int>(kMaxPixels * 4 / (1024 * 1024)) + 1);
  const QImage decoded = reader.read();
  // A size other than the header's means the decoder read the header its own way.
  QImage image =
      decoded.size() == expected ? decoded.convertToFormat(QImage::Format_RGB32) : QImage();
  if (image.isNull()) {
    result.ColorTable.clear();
    return BadTable("картинку нельзя перевести для экрана");
  }
  result.Image = std::move(image);
  return result;
}
