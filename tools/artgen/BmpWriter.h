// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// Writes an indexed picture as an uncompressed Windows BMP: file header, 40-byte
// information header, the picture's whole colour table, then the rows bottom-up, each
// padded to 4 bytes. bitsPerPixel is 4 or 8; the picture must be Format_Indexed8 with at
// most 2^bitsPerPixel colours and no index beyond its table. False (and nothing
// reliable on disk) when the picture does not fit those rules or the file cannot be
// written.
bool WriteIndexedBmp(const QString& path, const QImage& indexed, int bitsPerPixel);
