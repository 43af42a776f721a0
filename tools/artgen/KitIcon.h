// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Writes the kit's 64 x 64 desktop icon as "quizkit.png" into dir. False, with the
// file in *failed, when it cannot be written.
bool WriteKitIcon(const QString& dir, QString* failed);

// The sizes of the desktop icons installed beside the scalable one.
constexpr int kDesktopIconSides[] = {16, 32, 48, 64, 128, 256};

// Writes the desktop icons into dir: "quizkit-N.png" for every size N above, drawn at
// that size, and "quizkit.svg", the same drawing. False, with the file in *failed,
// when one cannot be written.
bool WriteDesktopIcons(const QString& dir, QString* failed);
