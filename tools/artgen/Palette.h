// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <utility>

// A pair of colours that meet at antialiased edges; the palette gets three tones
// between them so that the edges stay smooth after quantizing.
using TBlendPair = std::pair<QRgb, QRgb>;

// The standard 16-colour VGA table in the order of the Windows 16-colour BMP.
QList<QRgb> VgaPalette();

// A palette of at most 256 colours: the 16 VGA colours, then every exact colour, the
// three tones of every blend pair, a grey ramp and a coarse colour cube, each colour
// once, in that order. Empty when the colours do not fit in 256 entries.
QList<QRgb> MakePalette(const QList<QRgb>& exact, const QList<TBlendPair>& blends);

// The picture with each pixel replaced by the index of the nearest palette colour
// (alpha ignored; ties go to the lower index, so the result is reproducible).
QImage Quantize(const QImage& picture, const QList<QRgb>& palette);
