#include "runner/ui/KitPicture.h"

#include "platform/BmpPicture.h"
#include "platform/FailureReport.h"
#include "platform/FileLookup.h"
#include "runner/ui/ScreenTable.h"

QImage LoadKitPicture(const std::filesystem::path& kitDirectory, std::string_view name,
                      QVector<QRgb>* colorTable, std::string* bytes) {
  const TLookup found = FindKitFile(kitDirectory, name);
  if (found.Match == TLookupMatch::None) throw TPlatformFailure(kFailureNotBmp);
  TPictureResult picture =
      LoadPicture(found.Path, {kKitPictureMaxPixels, kKitPictureMaxSide}, bytes);
  if (picture.Failure != 0) throw TPlatformFailure(picture.Failure);
  if (colorTable) *colorTable = picture.ColorTable;
  return picture.Image;
}
