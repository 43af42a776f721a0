// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextLayout.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace {

// Bold sans-serif faces with Cyrillic letters that Debian ships, best first: what
// replaces a face the machine lacks.
constexpr const char* kFallbackFaces[] = {"Liberation Sans", "DejaVu Sans", "FreeSans"};

bool IsLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

// Appends the lines of one paragraph (text without line ends) to the block. Without
// breaking at words it is a single line.
void BreakParagraph(const QString& text, int width, const QFontMetrics& metrics, bool atWords,
                    TTextBlock& block) {
  const qsizetype n = text.size();
  // measured: the line's width when it was measured while taking its words, else -1.
  const auto addLine = [&](qsizetype from, qsizetype to, int measured) {
    while (to > from && text[to - 1] == u' ') --to;
    const QString line = text.mid(from, to - from);
    block.Lines.push_back({line, 0, measured >= 0 ? measured : metrics.horizontalAdvance(line)});
  };
  if (!atWords) {
    block.Lines.push_back({text, 0, metrics.horizontalAdvance(text)});
    return;
  }
  qsizetype start = 0;
  do {
    // Each step takes the spaces before a word and the word; the first word of a line
    // is always taken, the others only while the line still fits.
    qsizetype end = start;
    int measured = -1;  // the width of the words taken, once a second word is weighed
    for (;;) {
      qsizetype next = end;
      while (next < n && text[next] == u' ') ++next;
      while (next < n && text[next] != u' ') ++next;
      if (next == end) break;
      qsizetype shown = next;
      while (shown > start && text[shown - 1] == u' ') --shown;
      if (end > start) {
        const int candidate = metrics.horizontalAdvance(text.mid(start, shown - start));
        if (candidate > width) break;
        measured = candidate;
      }
      end = next;
    }
    addLine(start, end, measured);
    // The spaces a line was broken at belong to neither line.
    start = end;
    while (start < n && text[start] == u' ') ++start;
  } while (start < n);
}

// The face, or what replaces it, set as the screens set their letters.
QFont MatchFace(const QString& face) {
  QFont font;
  if (QFontDatabase::hasFamily(face)) {
    font = QFont(face);
  } else {
    font.setStyleHint(QFont::SansSerif);
    const QStringList families = QFontDatabase::families();
    for (const char* fallback : kFallbackFaces) {
      if (families.contains(QLatin1String(fallback), Qt::CaseInsensitive)) {
        font = QFont(QString::fromLatin1(fallback));
        break;
      }
    }
    font.setBold(true);
  }
  // Letter by letter, as the screens always set them: no kerning and no shaping, which
  // would also cost a pupil a shaping plan for every size at start-up.
  font.setKerning(false);
  font.setStyleStrategy(QFont::PreferNoShaping);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// The fonts by face and height, let go with the application, before its fonts are.
QHash<QPair<QString, int>, QFont>* gFonts = nullptr;

void ForgetFonts() {
  delete gFonts;
  gFonts = nullptr;
}

}  // namespace

QFont FontByCellHeight(const QString& face, int cellHeight) {
  if (!gFonts) {
    gFonts = new QHash<QPair<QString, int>, QFont>;
    qAddPostRoutine(ForgetFonts);
  }
  const auto key = qMakePair(face, cellHeight);
  if (const auto it = gFonts->constFind(key); it != gFonts->constEnd()) return *it;

  QFont font = MatchFace(face);
  const auto cellAt = [&font](int size) {
    font.setPixelSize(size);
    return CellHeight(font);
  };
  // Cells grow with the size. When the height itself is too big, its cell gives the
  // ratio of cell to size and with it a guess a size or so off; the guess is then moved
  // to the largest size that fits. Every size tried costs a font engine.
  const int top = qMax(cellHeight, 1);
  int size = top;
  if (const int topCell = cellAt(top); topCell > cellHeight) {
    size = qMax(1, top * cellHeight / topCell);
    while (size > 1 && cellAt(size) > cellHeight) --size;
    while (size + 1 < top && cellAt(size + 1) <= cellHeight) ++size;
    font.setPixelSize(size);
  }
  gFonts->insert(key, font);
  return font;
}

int CellHeight(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.ascent() + metrics.descent();
}

int TextWidth(const QFont& font, const QString& text) {
  return QFontMetrics(font).horizontalAdvance(text);
}

TTextBlock LayOutText(const QString& text, int width, const QFont& font, unsigned flags) {
  const QFontMetrics metrics(font);
  TTextBlock block;
  block.Cell = metrics.ascent() + metrics.descent();
  QString shown = text.left(text.indexOf(QChar(u'\0')));
  if (flags & kDtSingleLine) {
    for (QChar& c : shown) {
      if (IsLineEnd(c)) c = u' ';
    }
    BreakParagraph(shown, width, metrics, false, block);
  } else {
    const bool atWords = flags & kDtWordBreak;
    qsizetype from = 0;
    for (;;) {
      qsizetype to = from;
      while (to < shown.size() && !IsLineEnd(shown[to])) ++to;
      BreakParagraph(shown.mid(from, to - from), width, metrics, atWords, block);
      if (to < shown.size() && shown[to] == u'\r' && to + 1 < shown.size() &&
          shown[to + 1] == u'\n') {
        ++to;
      }
      from = to + 1;
      // A line end that closes the text starts no further line.
      if (from >= shown.size()) break;
    }
  }
  for (size_t i = 0; i < block.Lines.size(); ++i) {
    block.Lines[i].Top = static_cast<int>(i) * block.Cell;
  }
  block.Height = static_cast<int>(block.Lines.size()) * block.Cell;
  return block;
}

int DrawText(QPainter& painter, const QFont& font, const QString& text, const QRect& rect,
             unsigned flags) {
  const TTextBlock block = LayOutText(text, rect.width(), font, flags);
  if (flags & kDtCalcRect) return block.Height;
  DrawTextBlock(painter, font, block, rect, flags);
  return block.Height;
}

void DrawTextBlock(QPainter& painter, const QFont& font, const TTextBlock& block, const QRect& rect,
                   unsigned flags) {
  int top = rect.top();
  if ((flags & kDtSingleLine) && (flags & kDtVCenter)) top += (rect.height() - block.Cell) / 2;
  const int ascent = QFontMetrics(font).ascent();
  painter.save();
  painter.setFont(font);
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setBackgroundMode(Qt::TransparentMode);
  for (const TTextLine& line : block.Lines) {
    int left = rect.left();
    if (flags & kDtCenter) left += (rect.width() - line.Width) / 2;
    painter.drawText(QPoint(left, top + line.Top + ascent), line.Text);
  }
  painter.restore();
}
