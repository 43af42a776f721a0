#pragma once

#include <QRect>
#include <QString>
#include <vector>

#include "platform/ScreenFont.h"

class QPainter;

// The old text layout flags the screens are described in.
constexpr unsigned kDtCenter = 0x01;      // centred horizontally
constexpr unsigned kDtVCenter = 0x04;     // centred vertically (single line only)
constexpr unsigned kDtWordBreak = 0x10;   // broken into lines at word boundaries
constexpr unsigned kDtSingleLine = 0x20;  // one line, line ends shown as spaces
constexpr unsigned kDtCalcRect = 0x400;   // measure only: nothing is drawn

// One line of laid-out text.
struct TTextLine {
  QString Text;   // the characters shown: the spaces a line was broken at are dropped
  int Top = 0;    // top of the line's cell, from the top of the text
  int Width = 0;  // advance width in pixels
};

// Text laid out for a width, as the old DrawText lays it out.
struct TTextBlock {
  std::vector<TTextLine> Lines;  // at least one
  int Cell = 0;                  // line pitch: the font's character cell
  int Height = 0;                // Lines.size() × Cell, what kDtCalcRect measures
};

// Lays text out for a width in a font without drawing anything; needs only the
// application's fonts. The text ends at its first NUL. With kDtSingleLine it is one
// line, its line ends counted as spaces; otherwise CR, LF and CR LF end lines, and
// with kDtWordBreak a line is also broken at the last space before the word that
// would take it past the width. A word wider than the width stands alone and
// overflows. Lines lie exactly one cell apart; an empty text is one empty line.
TTextBlock LayOutText(const QString& text, int width, const TScreenFont& font, unsigned flags);

// Draws text in a rectangle with the old layout flags, clipped to the rectangle, on a
// transparent background, in the font and the painter's pen. Returns the height of the
// text as laid out in the rectangle's width; with kDtCalcRect nothing is drawn.
int DrawText(QPainter& painter, const TScreenFont& font, const QString& text, const QRect& rect,
             unsigned flags);

// Draws text laid out for the rectangle's width in the font, as DrawText draws it: for
// text that was measured first, so that it is laid out once.
void DrawTextBlock(QPainter& painter, const TScreenFont& font, const TTextBlock& block,
                   const QRect& rect, unsigned flags);
