#include "runner/ui/KitPicture.h"

#include "platform/BmpPicture.h"
#include "platform/FailureReport.h"
#include "platform/FileLookup.h"
#include "kit/screen/ScreenTable.h"

namespace {

TPictureResult ReadKitPicture(const std::filesystem::path& kitDirectory, std::string_view name,
                              std::string* bytes, bool decodeIndexed) {
  const TLookup found = FindKitFile(kitDirectory, name);
  if (found.Match == TLookupMatch::None) throw TPlatformFailure(kFailureNotBmp);
  TPictureResult picture =
      LoadPicture(found.Path, {kKitPictureMaxPixels, kKitPictureMaxSide}, bytes, decodeIndexed);
  if (picture.Failure != 0) throw TPlatformFailure(picture.Failure);
  return picture;
}

}  // namespace

QImage LoadKitPicture(const std::filesystem::path& kitDirectory, std::string_view name,
                      QVector<QRgb>* colorTable, std::string* bytes) {
  TPictureResult picture = ReadKitPicture(kitDirectory, name, bytes, true);
  if (colorTable) *colorTable = picture.ColorTable;
  return picture.Image;
}

QImage LoadKitPictureToDraw(const std::filesystem::path& kitDirectory, std::string_view name,
                            std::string& bytes, QSize& size) {
  TPictureResult picture = ReadKitPicture(kitDirectory, name, &bytes, false);
  size = picture.Size;
  return picture.Image;
}
