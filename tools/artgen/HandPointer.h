// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

// The hot spot of the hand pointer: the tip of its raised index finger.
constexpr int kHandHotSpotX = 8;
constexpr int kHandHotSpotY = 2;

// The colour of the ground around the hand, which the runner makes transparent.
constexpr QRgb kHandClearColour = 0xFFFF00FF;

// Writes the runner's hand pointer, a 32 x 32 black-and-white hand on a clear ground,
// as the 4-bit BMP "hand.bmp" into dir (the runner decodes its own BMPs; a PNG would
// need Qt's image plugins at start-up). False, with the file in *failed, when it cannot be
// written.
bool WriteHandPointer(const QString& dir, QString* failed);
