// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/BmpPicture.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Builds small BMP files in memory from a description and checks what the picture code makes of
// them: the decoded pixels and colour table, or the failure number and reason. WriteBmp writes
// contradictory descriptions as they stand, so one helper makes both good and broken files. The
// bytes go straight to CheckBmp, or through a scratch file to LoadPicture. Larger tests run a
// table of named cases and print the name when one fails.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// The order fixes the pixel indices used in the fixtures: 0 is red, 1 green, 2 blue, 3 white.
const std::vector<QRgb> kFourColours = {kRed, kGreen, kBlue, kWhite};

// What a fixture file says; WriteBmp lays it out byte by byte.
struct TBmp {
  std::uint32_t HeaderSize = 40;  // 12 writes an OS/2 header (16-bit sizes, 3-byte entries)
  std::int32_t Width = 3;
  // A negative height declares rows stored top first.
  std::int32_t Height = 2;
  std::uint16_t Planes = 1;
  std::uint16_t Bpp = 8;
  std::uint32_t Compression = 0;
  std::uint32_t SizeImage = 0;
  // Written as given, not counted from Table, so a fixture can declare 100000 entries and hold
  // four.
  std::uint32_t ClrUsed = 4;
  std::vector<QRgb> Table = kFourColours;
  std::string Masks = "";                                   // after the header, before the table
  std::string Pixels = "";                                  // rows as stored, or the RLE stream
  std::optional<std::uint32_t> PixelOffset = std::nullopt;  // after the table unless given
};

// Appends the low bytes of value, least significant first, as BMP stores its numbers. A negative
// size arrives as its two's complement: -2 in four bytes becomes FE FF FF FF.
void Put(std::string* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// The info part is built first because the file size and the default pixel offset depend on its
// length. With a 40-byte header and four colours it is 40 + 16 = 56 bytes, so the pixels start at
// 14 + 56 = 70.
std::string WriteBmp(const TBmp& bmp) {
  std::string info;
  Put(&info, bmp.HeaderSize, 4);
  // This short header has no room for Compression, SizeImage or ClrUsed, so those members have no
  // effect on an OS/2 fixture.
  if (bmp.HeaderSize == 12) {
    Put(&info, bmp.Width, 2);
    Put(&info, bmp.Height, 2);
    Put(&info, bmp.Planes, 2);
    Put(&info, bmp.Bpp, 2);
  } else {
    Put(&info, bmp.Width, 4);
    Put(&info, bmp.Height, 4);
    Put(&info, bmp.Planes, 2);
    Put(&info, bmp.Bpp, 2);
    Put(&info, bmp.Compression, 4);
    Put(&info, bmp.SizeImage, 4);
    Put(&info, 2835, 4);
    Put(&info, 2835, 4);
    Put(&info, bmp.ClrUsed, 4);
    Put(&info, 0, 4);
    // Fills a V4 or V5 header with zeros up to its declared size. The upper bound matters for the
    // 0xFFFFFFFF case, which must claim that size without allocating it; a declared size below 40
    // leaves the 40 bytes as they are.
    if (bmp.HeaderSize > info.size() && bmp.HeaderSize < 1024) {
      info.resize(bmp.HeaderSize, '\0');
    }
  }
  info += bmp.Masks;
  // Entries are stored blue, green, red. Alpha is dropped, so the 0xFF alpha that the tests expect
  // in the returned table has to come from the loader.
  for (QRgb colour : bmp.Table) {
    Put(&info, qBlue(colour), 1);
    Put(&info, qGreen(colour), 1);
    Put(&info, qRed(colour), 1);
    // Four-byte entries end in a reserved byte; without this test the OS/2 table would be
    // misaligned from its second colour on.
    if (bmp.HeaderSize != 12) Put(&info, 0, 1);
  }
  const std::uint32_t offset = bmp.PixelOffset.value_or(14 + info.size());
  std::string file = "BM";
  Put(&file, 14 + info.size() + bmp.Pixels.size(), 4);
  Put(&file, 0, 4);
  Put(&file, offset, 4);
  return file + info + bmp.Pixels;
}

// Takes ints so that values above 127 need no casts, and keeps zero bytes, at which a string made
// from a plain literal would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// The 3 x 2 picture of most fixtures, top row first: white white red / red green blue.
const std::vector<std::vector<QRgb>> kPicture = {{kWhite, kWhite, kRed}, {kRed, kGreen, kBlue}};
// Rows are padded to a multiple of four bytes and the bottom one comes first: 0 1 2 is red green
// blue plus one pad byte, then 3 3 0 is white white red.
const std::string kRows8 = Bytes({0, 1, 2, 0, /* top: */ 3, 3, 0, 0});

class BmpFileTest : public ::testing::Test {
 protected:
  TPictureResult LoadBytes(const std::string& bytes) {
    const fs::path path = dir_ / "picture.bmp";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadPicture opens it. A repeated call overwrites the previous case's file.
    std::ofstream(path, std::ios::binary) << bytes;
    return LoadPicture(path);
  }
  // Must stay declared before dir_, whose initialiser calls it: members are initialised in
  // declaration order.
  TScratchDir scratch_;
  fs::path dir_ = scratch_.Path();
};

// pixel() looks an index up in the image's own colour table, so indexed and RGB images can be
// compared with the same expected colours. Row 0 is the top row, whatever the order in the file.
std::vector<std::vector<QRgb>> PixelsOf(const QImage& image) {
  std::vector<std::vector<QRgb>> rows(image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) rows[y].push_back(image.pixel(x, y));
  }
  return rows;
}

// Each case must load without a failure or a reason, in the expected image format, with the
// expected pixels and with its colour table returned unchanged. That includes the 16, 24 and 32
// bit cases, whose pixels do not use the table.
TEST_F(BmpFileTest, DecodesEveryAcceptedFormWithItsColourTable) {
  std::vector<QRgb> os2Table = kFourColours;
  os2Table.resize(256, kBlack);  // an OS/2 header has no entry count: always 2^bpp
  // One-bit points are read from the highest bit down. 0xA0 is 1010 0000, so the bottom row is
  // green red green; 0x40 is 0100 0000, so the top row is red green red.
  const std::vector<QRgb> twoColours = {kRed, kGreen};
  // Two of the bit field values, worked out: bytes 10 84 are 0x8410, which 5-6-5 masks split into
  // 16, 32 and 16; shifted up by 3, 2 and 3 bits each gives 0x80. Bytes 01 10 F0 3F are
  // 0x3FF01001, which 10-bit masks split into 1023, 4 and 1; dropping the low two bits gives FF,
  // 01 and 00.
  const struct {
    const char* Name;
    TBmp Bmp;
    std::vector<std::vector<QRgb>> Expected;  // top row first
  } cases[] = {
      {"8 bit", {.Pixels = kRows8}, kPicture},
      {"8 bit top-down", {.Height = -2, .Pixels = Bytes({3, 3, 0, 0, 0, 1, 2, 0})}, kPicture},
      {"8 bit, V4 header", {.HeaderSize = 108, .Pixels = kRows8}, kPicture},
      {"8 bit, V5 header", {.HeaderSize = 124, .Pixels = kRows8}, kPicture},
      {"8 bit, index past the table is black",
       {.Pixels = Bytes({0, 1, 200, 0, 3, 3, 0, 0})},
       {{kWhite, kWhite, kRed}, {kRed, kGreen, kBlack}}},
      {"4 bit", {.Bpp = 4, .Pixels = Bytes({0x01, 0x20, 0, 0, 0x33, 0x00, 0, 0})}, kPicture},
      {"1 bit",
       {.Bpp = 1,
        .ClrUsed = 0,
        .Table = twoColours,
        .Pixels = Bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0})},
       {{kRed, kGreen, kRed}, {kGreen, kRed, kGreen}}},
      {"OS/2 header, 8 bit", {.HeaderSize = 12, .Table = os2Table, .Pixels = kRows8}, kPicture},
      {"OS/2 header, 1 bit",
       {.HeaderSize = 12,
        .Bpp = 1,
        .Table = twoColours,
        .Pixels = Bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0})},
       {{kRed, kGreen, kRed}, {kGreen, kRed, kGreen}}},
      // Bottom row in absolute mode, end of line, top row as two runs, end of picture.
      {"RLE8",
       {.Compression = 1,
        .SizeImage = 14,
        .Pixels = Bytes({0, 3, 0, 1, 2, 0, 0, 0, 2, 3, 1, 0, 0, 1})},
       kPicture},
      {"RLE4",
       {.Bpp = 4,
        .Compression = 2,
        .SizeImage = 12,
        .Pixels = Bytes({0, 3, 0x01, 0x20, 0, 0, 2, 0x33, 1, 0x00, 0, 1})},
       kPicture},
      {"24 bit with a table",
       {.Width = 2, .Height = 1, .Bpp = 24, .Pixels = Bytes({0, 0, 255, 255, 0, 0, 0, 0})},
       {{kRed, kBlue}}},
      {"16 bit bit fields with a table",
       {.Width = 2,
        .Height = 1,
        .Bpp = 16,
        .Compression = 3,
        .Masks = Bytes({0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}),
        .Pixels = Bytes({0x00, 0xF8, 0x1F, 0x00})},
       {{0xFFF80000, 0xFF0000F8}}},
      // A colour's bits are shifted up, never scaled: whatever Qt is installed, a 5-bit
      // 31 is 0xF8 and a 6-bit 63 is 0xFC, as pictures have always looked.
      {"16 bit 5-6-5 bit fields, rows padded",
       {.Width = 3,
        .Height = 2,
        .Bpp = 16,
        .Compression = 3,
        .Masks = Bytes({0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}),
        .Pixels = Bytes({0xE0, 0x07, 0x1F, 0x00, 0x21, 0x08, 0, 0,  // bottom
                         0xFF, 0xFF, 0x00, 0x00, 0x10, 0x84, 0, 0})},
       {{0xFFF8FCF8, 0xFF000000, 0xFF808080}, {0xFF00FC00, 0xFF0000F8, 0xFF080408}}},
      {"16 bit without bit fields is 5-5-5",
       {.Width = 2, .Height = 1, .Bpp = 16, .Pixels = Bytes({0x00, 0x7C, 0xE0, 0x83})},
       {{0xFFF80000, 0xFF00F800}}},
      {"32 bit bit fields in another order",
       {.Width = 1,
        .Height = 1,
        .Bpp = 32,
        .Compression = 3,
        .Masks = Bytes({0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}),
        .Pixels = Bytes({0x11, 0x22, 0x33, 0x44})},
       {{0xFF112233}}},
      {"32 bit with 10-bit colours keeps their top 8 bits",
       {.Width = 1,
        .Height = 1,
        .Bpp = 32,
        .Compression = 3,
        .Masks = Bytes({0, 0, 0xF0, 0x3F, 0, 0xFC, 0x0F, 0, 0xFF, 0x03, 0, 0}),
        .Pixels = Bytes({0x01, 0x10, 0xF0, 0x3F})},
       {{0xFFFF0100}}},
      {"32 bit",
       {.Width = 2,
        .Height = 1,
        .Bpp = 32,
        .Pixels = Bytes({0x33, 0x22, 0x11, 0x99, 0, 0, 0xFF, 0})},
       {{0xFF112233, 0xFFFF0000}}},
      {"24 bit top-down, rows padded",
       {.Width = 1, .Height = -2, .Bpp = 24, .Pixels = Bytes({0, 0, 255, 0, 0, 255, 0, 0})},
       {{kRed}, {kGreen}}},
  };
  for (const auto& c : cases) {
    const TPictureResult result = LoadBytes(WriteBmp(c.Bmp));
    // Stops the test here on a failed load, since the checks below need a decoded image.
    ASSERT_EQ(result.Failure, 0u) << c.Name << ": " << result.Reason;
    EXPECT_TRUE(result.Reason.empty()) << c.Name;
    // The kit's own kind stays indexed, a quarter of the memory; the rest is for the screen.
    const bool indexed = c.Bmp.Bpp <= 8 && c.Bmp.Compression == 0;
    // The RLE cases have 8 or 4 bits per point but are compressed, so they are expected as RGB32.
    EXPECT_EQ(result.Image.format(), indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32)
        << c.Name;
    EXPECT_EQ(PixelsOf(result.Image), c.Expected) << c.Name;
    EXPECT_EQ(std::vector<QRgb>(result.ColorTable.begin(), result.ColorTable.end()), c.Bmp.Table)
        << c.Name;
  }
}

// These longer headers hold the masks inside themselves, so Masks stays empty and the zero padding
// is patched instead. The masks start at 14 + 40 = 54, right after the fields that WriteBmp fills
// in, and replacing 12 bytes with 12 shifts nothing. The two points, 0x07E0 and 0x001F, are full
// green and full blue.
TEST_F(BmpFileTest, TakesBitFieldMasksFromAV4OrV5Header) {
  for (const std::uint32_t headerSize : {108u, 124u}) {
    std::string bytes = WriteBmp({.HeaderSize = headerSize,
                                  .Width = 2,
                                  .Height = 1,
                                  .Bpp = 16,
                                  .Compression = 3,
                                  .Pixels = Bytes({0xE0, 0x07, 0x1F, 0x00})});
    // 5-6-5 masks, where the header keeps them.
    bytes.replace(54, 12, Bytes({0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}));
    const TPictureResult result = LoadBytes(bytes);
    ASSERT_EQ(result.Failure, 0u) << headerSize << ": " << result.Reason;
    EXPECT_EQ(PixelsOf(result.Image), (std::vector<std::vector<QRgb>>{{0xFF00FC00, 0xFF0000F8}}))
        << headerSize;
  }
}

// Each case breaks one rule and must give the same failure number from CheckBmp on the bytes and
// from LoadPicture on a file. A table that is absent, cut short or declared too large has its own
// number, kFailureNoColorTable; the other cases expect kFailureNotBmp.
TEST_F(BmpFileTest, RefusesMalformedFilesWithTheirNumber) {
  // At one bit per point a row of 8192 takes 1024 bytes, so this is far less than the picture
  // would need. The case expects the megapixel reason all the same, so the size has to be judged
  // before the amount of data.
  const std::string bigPixels(8 * 8193, '\0');
  // Some numbers behind the cases: offset 54 is 14 + 40, where the table begins, so the pixels
  // would overlap it. Cutting at 54 + 10 leaves 10 of the table's 16 bytes. An 8 bit OS/2 picture
  // needs 256 entries of 3 bytes, 768 in all, but only 20 bytes follow its header.
  const struct {
    const char* Name;
    std::string Bytes;
    unsigned Failure;
    const char* Reason;  // a part of the reason
  } cases[] = {
      {"empty file", "", kFailureNotBmp, "BM"},
      {"BM only", "BM", kFailureNotBmp, "обрезан"},
      {"not BM", "MB" + WriteBmp({.Pixels = kRows8}).substr(2), kFailureNotBmp, "BM"},
      {"truncated info header", WriteBmp({.Pixels = kRows8}).substr(0, 14 + 20), kFailureNotBmp,
       "заголовок"},
      {"header size 52", WriteBmp({.HeaderSize = 52, .Pixels = kRows8}), kFailureNotBmp, "52"},
      {"header size 0", WriteBmp({.HeaderSize = 0, .Pixels = kRows8}), kFailureNotBmp,
       "заголовка 0 "},
      {"header size 0xFFFFFFFF", WriteBmp({.HeaderSize = 0xFFFFFFFF, .Pixels = kRows8}),
       kFailureNotBmp, "4294967295"},
      {"0 planes", WriteBmp({.Planes = 0, .Pixels = kRows8}), kFailureNotBmp, "плоскостей 0"},
      {"2 planes", WriteBmp({.Planes = 2, .Pixels = kRows8}), kFailureNotBmp, "плоскостей 2"},
      {"zero width", WriteBmp({.Width = 0, .Pixels = kRows8}), kFailureNotBmp, "ширина"},
      {"negative width", WriteBmp({.Width = -3, .Pixels = kRows8}), kFailureNotBmp, "ширина"},
      {"zero height", WriteBmp({.Height = 0, .Pixels = kRows8}), kFailureNotBmp, "высота"},
      {"0x7FFFFFFF x 0x7FFFFFFF",
       WriteBmp({.Width = 0x7FFFFFFF, .Height = 0x7FFFFFFF, .Pixels = kRows8}), kFailureNotBmp,
       "64 мегапикселей"},
      {"top-down 0x7FFFFFFF x -0x80000000",
       WriteBmp({.Width = 0x7FFFFFFF, .Height = INT32_MIN, .Pixels = kRows8}), kFailureNotBmp,
       "64 мегапикселей"},
      {"8192 x 8193, one row more than 64 megapixels",
       WriteBmp({.Width = 8192,
                 .Height = 8193,
                 .Bpp = 1,
                 .ClrUsed = 2,
                 .Table = {kRed, kBlue},
                 .Pixels = bigPixels}),
       kFailureNotBmp, "64 мегапикселей"},
      {"bpp 7", WriteBmp({.Bpp = 7, .Pixels = kRows8}), kFailureNotBmp, "7 бит"},
      {"bpp 0", WriteBmp({.Bpp = 0, .Pixels = kRows8}), kFailureNotBmp, "0 бит"},
      {"compression 4 (JPEG)", WriteBmp({.Compression = 4, .Pixels = kRows8}), kFailureNotBmp,
       "сжатие 4"},
      {"RLE8 at 4 bpp", WriteBmp({.Bpp = 4, .Compression = 1, .Pixels = kRows8}), kFailureNotBmp,
       "сжатие 1"},
      {"bit fields at 24 bpp", WriteBmp({.Bpp = 24, .Compression = 3, .Pixels = kRows8}),
       kFailureNotBmp, "сжатие 3"},
      {"pixel offset beyond the file", WriteBmp({.Pixels = kRows8, .PixelOffset = 5000}),
       kFailureNotBmp, "за концом файла"},
      {"pixel offset inside the table", WriteBmp({.Pixels = kRows8, .PixelOffset = 54}),
       kFailureNotBmp, "внутри"},
      {"pixel data cut short by one byte", WriteBmp({.Pixels = kRows8.substr(0, 7)}),
       kFailureNotBmp, "данных точек меньше"},
      {"RLE longer than the file",
       WriteBmp({.Compression = 1, .SizeImage = 15, .Pixels = Bytes({3, 0, 0, 0, 3, 3, 0, 1})}),
       kFailureNotBmp, "данных точек меньше"},
      {"RLE without data", WriteBmp({.Compression = 1}), kFailureNotBmp, "данных точек меньше"},
      {"colour table cut short", WriteBmp({.Pixels = kRows8}).substr(0, 54 + 10),
       kFailureNoColorTable, "таблица цветов"},
      {"OS/2 table cut short", WriteBmp({.HeaderSize = 12, .Pixels = kRows8}), kFailureNoColorTable,
       "таблица цветов"},
      {"biClrUsed = 100000", WriteBmp({.ClrUsed = 100000, .Pixels = kRows8}), kFailureNoColorTable,
       "100000"},
      {"biClrUsed = 100000 at 24 bpp",
       WriteBmp({.Width = 1, .Height = 1, .Bpp = 24, .ClrUsed = 100000, .Pixels = kRows8}),
       kFailureNoColorTable, "таблица цветов"},
      {"24 bit without a table",
       WriteBmp({.Width = 2,
                 .Height = 1,
                 .Bpp = 24,
                 .ClrUsed = 0,
                 .Table = {},
                 .Pixels = Bytes({0, 0, 255, 255, 0, 0, 0, 0})}),
       kFailureNoColorTable, "нет таблицы цветов (24 бит на точку)"},
      {"32 bit bit fields without a table",
       WriteBmp({.HeaderSize = 124,
                 .Width = 1,
                 .Height = 1,
                 .Bpp = 32,
                 .Compression = 3,
                 .ClrUsed = 0,
                 .Table = {},
                 .Pixels = Bytes({1, 2, 3, 4})}),
       kFailureNoColorTable, "нет таблицы цветов (32 бит на точку)"},
  };
  for (const auto& c : cases) {
    const TPictureResult checked = CheckBmp(c.Bytes);
    EXPECT_EQ(checked.Failure, c.Failure) << c.Name << ": " << checked.Reason;
    // An empty expected text would be found in any reason, so a new case needs real words here.
    EXPECT_NE(checked.Reason.find(c.Reason), std::string::npos) << c.Name << ": " << checked.Reason;
    // Holds even where the table itself was complete, as in the case with pixel data one byte
    // short.
    EXPECT_TRUE(checked.ColorTable.empty()) << c.Name;
    const TPictureResult loaded = LoadBytes(c.Bytes);
    EXPECT_EQ(loaded.Failure, c.Failure) << c.Name << ": " << loaded.Reason;
    EXPECT_TRUE(loaded.Image.isNull()) << c.Name;
  }
}

// Read as a signed 16-bit number, 0x8001 would be -32767 and pass for a top-down picture. A row is
// one bit padded to 4 bytes, hence 4 * 0x8001 bytes of data, and the zero bits select entry 0,
// red.
TEST_F(BmpFileTest, ReadsOs2SizesAsUnsigned) {
  // OS/2 sizes are unsigned 16-bit: 0x8001 rows, bottom row first.
  const TBmp bmp = {.HeaderSize = 12,
                    .Width = 1,
                    .Height = 0x8001,
                    .Bpp = 1,
                    .Table = {kRed, kBlue},
                    .Pixels = std::string(4 * 0x8001, '\0')};
  ASSERT_EQ(CheckBmp(WriteBmp(bmp)).Failure, 0u);
  const TPictureResult result = LoadBytes(WriteBmp(bmp));
  EXPECT_EQ(result.Failure, 0u) << result.Reason;
  EXPECT_EQ(result.Image.size(), QSize(1, 0x8001));
  EXPECT_EQ(result.Image.pixel(0, 0), kRed);
}

// The accepted side of the 8192 x 8193 case above. A megapixel here is 1024 x 1024 points, so 8192
// x 8192 = 67108864 is exactly 64 of them. Rows of 1024 bytes need no padding. CheckBmp alone is
// called, so no image of that size is decoded.
TEST(CheckBmp, AcceptsExactly64Megapixels) {
  const TBmp bmp = {.Width = 8192,
                    .Height = 8192,
                    .Bpp = 1,
                    .ClrUsed = 2,
                    .Table = {kRed, kBlue},
                    .Pixels = std::string(8192 / 8 * 8192, '\0')};
  const TPictureResult result = CheckBmp(WriteBmp(bmp));
  EXPECT_EQ(result.Failure, 0u) << result.Reason;
  EXPECT_EQ(result.ColorTable.size(), 2);
}

// The caller's limit can tighten the loader's bound but not widen it. Both limits are inclusive,
// and a top-down height counts by its magnitude.
TEST_F(BmpFileTest, RefusesPicturesOverTheCallersLimit) {
  // 16 x 1024 x 1024 is 16777216 points, reached exactly by both 4096 x 4096 and 8192 x 2048.
  const TPictureLimit runner = {.MaxPixels = 16ull * 1024 * 1024, .MaxSide = 8192};
  const TPictureLimit generous = {.MaxPixels = 1ull << 40};  // never above the loader's own
  // An RLE stream that ends at once: a few bytes declare any size.
  const auto rle = [](std::int32_t width, std::int32_t height) {
    return WriteBmp({.Width = width, .Height = height, .Compression = 1, .Pixels = Bytes({0, 1})});
  };
  // The 8193 x 1 pictures have few points, so only the side limit can refuse them; without that
  // limit the same bytes are accepted. With the generous limit, the reason must name the loader's
  // own 64 megapixels.
  const struct {
    const char* Name;
    std::string Bytes;
    TPictureLimit Limit;
    const char* Reason;  // empty: accepted
  } cases[] = {
      {"8192 x 8192 within the loader's own bound", rle(8192, 8192), {}, ""},
      {"8192 x 8192 over 16 megapixels", rle(8192, 8192), runner,
       "картинка больше 16 мегапикселей"},
      {"4096 x 4096, exactly 16 megapixels", rle(4096, 4096), runner, ""},
      {"4096 x 4097, one row over", rle(4096, 4097), runner, "картинка больше 16 мегапикселей"},
      {"top-down 4096 x -4097", rle(4096, -4097), runner, "картинка больше 16 мегапикселей"},
      {"8192 x 2048, the longest side at the limit", rle(8192, 2048), runner, ""},
      {"8193 x 1", rle(8193, 1), runner, "сторона картинки больше 8192 точек"},
      {"1 x 8193", rle(1, 8193), runner, "сторона картинки больше 8192 точек"},
      {"top-down 1 x -8193", rle(1, -8193), runner, "сторона картинки больше 8192 точек"},
      {"8193 x 1 without a side limit", rle(8193, 1), {}, ""},
      {"8192 x 8193 over a generous limit", rle(8192, 8193), generous,
       "картинка больше 64 мегапикселей"},
  };
  for (const auto& c : cases) {
    const TPictureResult checked = CheckBmp(c.Bytes, c.Limit);
    const bool accepted = std::string_view(c.Reason).empty();
    EXPECT_EQ(checked.Failure, accepted ? 0u : kFailureNotBmp) << c.Name << ": " << checked.Reason;
    // Compares the whole reason, not a part of it as in the malformed cases, so that the limit it
    // names is checked too.
    EXPECT_EQ(checked.Reason, accepted ? "" : c.Reason) << c.Name;
    // Accepted cases end here, because loading them would decode pictures of up to 8192 x 8192
    // points.
    if (accepted) continue;
    // Refused before anything is decoded.
    const fs::path path = dir_ / "picture.bmp";
    // Written here and not through LoadBytes, which calls LoadPicture without a limit.
    std::ofstream(path, std::ios::binary) << c.Bytes;
    const TPictureResult loaded = LoadPicture(path, c.Limit);
    EXPECT_EQ(loaded.Failure, kFailureNotBmp) << c.Name;
    EXPECT_EQ(loaded.Reason, c.Reason) << c.Name;
    EXPECT_TRUE(loaded.Image.isNull()) << c.Name;
  }
}

// Paths that lead to no regular file must give kFailureNotBmp, a reason that tells them apart, and
// no image.
TEST_F(BmpFileTest, RefusesWhatIsNotAReadableFile) {
  // The folder carries a .bmp name, so the extension cannot be what refuses it.
  fs::create_directories(dir_ / "folder.bmp");
  // /dev/zero can be opened and never reaches an end, so it has to be refused by its file type; a
  // loader that read it whole would not return.
  const struct {
    const char* Name;
    fs::path Path;
    const char* Reason;
  } cases[] = {
      {"missing file", dir_ / "missing.bmp", "файл не найден"},
      {"directory", dir_ / "folder.bmp", "папка"},
      {"device", "/dev/zero", "не обычный файл"},
  };
  for (const auto& c : cases) {
    const TPictureResult result = LoadPicture(c.Path);
    EXPECT_EQ(result.Failure, kFailureNotBmp) << c.Name;
    EXPECT_NE(result.Reason.find(c.Reason), std::string::npos) << c.Name << ": " << result.Reason;
    EXPECT_TRUE(result.Image.isNull()) << c.Name;
  }
}

}  // namespace
