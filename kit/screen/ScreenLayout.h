#pragma once

// Where the question screen lays out its texts. The painting and the authors' checker
// both read these, so the checker measures exactly what the runner will show.

#include <QRect>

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
