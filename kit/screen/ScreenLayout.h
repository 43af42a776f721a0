// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the question screen lays out its texts. The painting and the authors' checker
// both read these, so the checker measures exactly what the runner will show.

#include <QPoint>
#include <QRect>
#include <QSize>

#include "kit/screen/ScreenTable.h"

// Every runner text uses this face, only the cell height differing.
constexpr char kFace[] = "Arbat-Bold";

// Rectangles as (left, top)-(right, bottom), the right column and bottom row outside.
constexpr QRect Box(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// The question, word-wrapped at the box's width and clipped at its bottom.
constexpr QRect kQuestionBox = Box(50, 60, 600, 150);
constexpr int kQuestionHeight = 22;
// Each answer, beside its slot picture, centred on the picture's band.
constexpr int kAnswerHeight = 20;
constexpr int kAnswerGap = 20;  // from the slot picture's right edge
constexpr int kAnswerWidth = 500;
constexpr int kBandAbove = 5;  // the answer's band starts above the picture

// The top-left corner of slot k's picture.
constexpr QPoint SlotCorner(int k) { return QPoint(kSlotLeft, kSlotTop + kSlotStep * k); }

// The band beside a slot's picture (its corner and size) that the slot's answer is
// centred on: kAnswerGap right of the picture, kAnswerWidth wide, from kBandAbove above
// the picture down to the picture's bottom.
constexpr QRect AnswerBand(QPoint corner, QSize picture) {
  return QRect(corner.x() + picture.width() + kAnswerGap, corner.y() - kBandAbove, kAnswerWidth,
               picture.height() + kBandAbove);
}

// Where an answer `height` pixels high stands on its band: centred, the division
// truncating toward zero. A taller answer reaches out above and below the band.
constexpr QRect AnswerBox(const QRect& band, int height) {
  return QRect(band.left(), band.top() + (band.height() - height) / 2, band.width(), height);
}
