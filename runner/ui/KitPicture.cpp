// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/ui/KitPicture.h"

#include "kit/screen/ScreenTable.h"
#include "platform/BmpPicture.h"
#include "platform/FailureReport.h"
#include "platform/FileLookup.h"

QImage LoadKitPicture(const std::filesystem::path& kitDirectory, std::string_view name,
                      QVector<QRgb>* colorTable) {
  const TLookup found = FindKitFile(kitDirectory, name);
  // A missing file throws the fixed number kFailureNotBmp, while a failed load below throws the
  // number LoadPicture gave.
  if (found.Match == TLookupMatch::None) throw TPlatformFailure(kFailureNotBmp);
  TPictureResult picture = LoadPicture(found.Path, {kKitPictureMaxPixels, kKitPictureMaxSide});
  if (picture.Failure != 0) throw TPlatformFailure(picture.Failure);
  // Written only once loading has succeeded, so a throw leaves the caller's table as it was.
  if (colorTable) *colorTable = picture.ColorTable;
  return picture.Image;
}
