#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The old text layout flags the screens are described in.
constexpr unsigned kDtCenter = 0x01;      // centred horizontally
constexpr unsigned kDtVCenter = 0x04;     // centred vertically (single line only)
constexpr unsigned kDtWordBreak = 0x10;   // broken into lines at word boundaries
constexpr unsigned kDtSingleLine = 0x20;  // one line, line ends shown as spaces
constexpr unsigned kDtCalcRect = 0x400;   // measure only: nothing is drawn

// Draws text in a rectangle with the old layout flags, clipped to the rectangle, on a
// transparent background, in the painter's font and pen. Returns the height of the
// text as laid out in the rectangle's width; with kDtCalcRect nothing is drawn.
int DrawText(QPainter& painter, const QString& text, const QRect& rect, unsigned flags);

// The font of the old creation arguments: the face at the largest pixel size whose
// character cell (ascent plus descent) is not above cellHeight. A face the machine
// lacks is replaced by a bold sans-serif face with Cyrillic letters.
QFont FontByCellHeight(const QString& face, int cellHeight);
