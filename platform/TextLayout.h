// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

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

// The font of the old creation arguments: the face at the largest pixel size whose
// character cell (ascent plus descent) is not above cellHeight (pixel size 1 when none
// fits). A face the machine lacks is replaced by a bold sans-serif face with Cyrillic
// letters. Its letters are set one after another at whole-pixel advances, as the old
// platform set them: no kerning, full hinting, whatever the display's own font settings.
// Looked up once per face and height; needs the application's fonts.
QFont FontByCellHeight(const QString& face, int cellHeight);

// The character cell of a font: its ascent plus its descent, without leading.
int CellHeight(const QFont& font);

// The advance width of a text in the font, in pixels, as LayOutText measures it.
int TextWidth(const QFont& font, const QString& text);

// Lays text out for a width in a font without drawing anything; needs only the
// application's fonts. The text ends at its first NUL. With kDtSingleLine it is one
// line, its line ends counted as spaces; otherwise CR, LF and CR LF end lines, and
// with kDtWordBreak a line is also broken at the last space before the word that
// would take it past the width. A word wider than the width stands alone and
// overflows. Lines lie exactly one cell apart; an empty text is one empty line.
TTextBlock LayOutText(const QString& text, int width, const QFont& font, unsigned flags);

// Draws text in a rectangle with the old layout flags, clipped to the rectangle, on a
// transparent background, in the font and the painter's pen. Returns the height of the
// text as laid out in the rectangle's width; with kDtCalcRect nothing is drawn.
int DrawText(QPainter& painter, const QFont& font, const QString& text, const QRect& rect,
             unsigned flags);

// Draws text laid out in the font for the rectangle's width, as DrawText draws it: for
// text that was measured first, so that it is laid out once.
void DrawTextBlock(QPainter& painter, const QFont& font, const TTextBlock& block, const QRect& rect,
                   unsigned flags);
