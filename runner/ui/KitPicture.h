// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <filesystem>
#include <string_view>

// Reads a picture of the kit by its name, exact first, then in another case (old kits
// carry upper-case names). Throws TPlatformFailure with the picture's failure number
// when it is missing, cannot be read or is larger than the runner takes.
QImage LoadKitPicture(const std::filesystem::path& kitDirectory, std::string_view name,
                      QVector<QRgb>* colorTable = nullptr);
