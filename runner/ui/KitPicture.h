#pragma once

#include <QImage>

#include <filesystem>
#include <string>
#include <string_view>

// Reads a picture of the kit by its name, exact first, then in another case (old kits
// carry upper-case names). Throws TPlatformFailure with the picture's failure number
// when it is missing, cannot be read or is larger than the runner takes. With bytes
// given, the file's bytes are left there.
QImage LoadKitPicture(const std::filesystem::path& kitDirectory, std::string_view name,
                      QVector<QRgb>* colorTable = nullptr, std::string* bytes = nullptr);

// As LoadKitPicture, with the same failures, but a picture of the kit's own kind (an
// uncompressed indexed BMP) is only checked, to be decoded where it is drawn: its image
// comes back null then. The file's bytes and the picture's size are always given.
QImage LoadKitPictureToDraw(const std::filesystem::path& kitDirectory, std::string_view name,
                            std::string& bytes, QSize& size);
