// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_bmp: any bytes as a picture of the kit. Besides crashes, leaks and undefined
// behaviour it stops at a broken promise of the loader: only the two failure numbers,
// the check and the loader agree, a loaded picture is at most 64 megapixels, and the
// check never allocates for what the header promises, only in proportion to the bytes.
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/BmpPicture.h"

namespace {

constexpr qint64 kMaxPixels = 64ll * 1024 * 1024;
// A passed picture larger than this is not decoded: Qt's decoding is the same for any
// size, and a few bytes of RLE can make 64 megapixels that take seconds under ASan.
constexpr qint64 kMaxDecodedPixels = 1024 * 1024;
// Reasons and bookkeeping: a check may allocate this much beyond the colour table.
constexpr size_t kCheckAllowance = 4096;

// The loader reads a path: the input goes into a file in memory, rewritten each run.
int pictureFile = -1;
std::string picturePath;

size_t largestAllocation = 0;
bool countingAllocations = false;

void OnMalloc(const volatile void*, size_t size) {
  if (countingAllocations && size > largestAllocation) largestAllocation = size;
}
void OnFree(const volatile void*) {}

// The size a header that passed the check promises: 16-bit sizes after a 12-byte
// header, signed 32-bit ones otherwise.
qint64 PromisedPixels(std::string_view bytes) {
  const auto byte = [&](size_t at) { return qint64{static_cast<uint8_t>(bytes[at])}; };
  const auto u16 = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
  const auto i32 = [&](size_t at) {
    return qint64{static_cast<int32_t>(static_cast<uint32_t>(u16(at) | u16(at + 2) << 16))};
  };
  if (u16(14) == 12) return u16(18) * u16(20);
  return qAbs(i32(18)) * qAbs(i32(22));
}

bool KnownFailure(unsigned failure) {
  return failure == 0 || failure == kFailureNotBmp || failure == kFailureNoColorTable;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pictureFile = memfd_create("picture.bmp", 0);
  Require(pictureFile >= 0, "a file in memory for the picture");
  picturePath = "/proc/self/fd/" + std::to_string(pictureFile);
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  // Qt's decoder warns about the broken pictures it is fed, thousands a second.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  largestAllocation = 0;
  countingAllocations = true;
  const TPictureResult checked = CheckBmp(bytes);
  countingAllocations = false;
  Require(largestAllocation <= 2 * size + kCheckAllowance, "the check allocates in proportion");
  Require(KnownFailure(checked.Failure), "the check gives a known failure number");
  Require(checked.Image.isNull(), "the check decodes nothing");
  Require((checked.Failure == 0) == checked.Reason.empty(), "a failure has a reason");
  Require((checked.Failure == 0) == !checked.ColorTable.empty(), "a table exactly on success");

  if (checked.Failure == 0 && PromisedPixels(bytes) > kMaxDecodedPixels) return 0;
  Require(ftruncate(pictureFile, 0) == 0 &&
              pwrite(pictureFile, data, size, 0) == static_cast<ssize_t>(size),
          "the picture written");
  const TPictureResult loaded = LoadPicture(picturePath);
  Require(KnownFailure(loaded.Failure), "the loader gives a known failure number");
  Require((loaded.Failure == 0) == !loaded.Image.isNull(), "a picture exactly on success");
  if (checked.Failure != 0) {
    Require(loaded.Failure == checked.Failure, "the loader fails as the check does");
  } else {
    Require(loaded.Failure != kFailureNotBmp, "the loader reads what the check passed");
  }
  if (loaded.Failure == 0) {
    const QImage& image = loaded.Image;
    Require(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_Indexed8,
            "a loaded picture is RGB32 or indexed");
    if (image.format() == QImage::Format_Indexed8) {
      // Uncompressed, so no bigger than its file: every pixel's index has its colour.
      for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
          Require(line[x] < image.colorCount(), "an indexed pixel has its colour");
        }
      }
    }
    Require(qint64{loaded.Image.width()} * loaded.Image.height() <= kMaxPixels,
            "a loaded picture is at most 64 megapixels");
    Require(loaded.ColorTable == checked.ColorTable, "the loader keeps the checked table");
  } else {
    Require(loaded.ColorTable.empty(), "no table on failure");
  }
  return 0;
}
