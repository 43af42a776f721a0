// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>

// The colours of a picture button around and in its faces: the face pictures are drawn
// on the same grey, so a face smaller than its button blends in.
constexpr QRgb kButtonFaceColor = qRgb(192, 192, 192);
constexpr QRgb kButtonFrameColor = qRgb(0, 0, 0);
