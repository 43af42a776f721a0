#include "platform/TextLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace {

// Bold sans-serif faces with Cyrillic letters that Debian ships, best first.
const char* const kFallbackFaces[] = {"Liberation Sans", "DejaVu Sans", "FreeSans"};

bool IsLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

// Appends the lines of one paragraph (text without line ends) to the block. Without
// breaking at words it is a single line.
void BreakParagraph(const QString& text, int width, const QFontMetrics& metrics, bool atWords,
                    TTextBlock& block) {
  const qsizetype n = text.size();
  const auto addLine = [&](qsizetype from, qsizetype to) {
    while (to > from && text[to - 1] == u' ') --to;
    const QString line = text.mid(from, to - from);
    block.Lines.push_back({line, 0, metrics.horizontalAdvance(line)});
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
    for (;;) {
      qsizetype next = end;
      while (next < n && text[next] == u' ') ++next;
      while (next < n && text[next] != u' ') ++next;
      if (next == end) break;
      qsizetype shown = next;
      while (shown > start && text[shown - 1] == u' ') --shown;
      if (end > start && metrics.horizontalAdvance(text.mid(start, shown - start)) > width) break;
      end = next;
    }
    addLine(start, end);
    // The spaces a line was broken at belong to neither line.
    start = end;
    while (start < n && text[start] == u' ') ++start;
  } while (start < n);
}

QFont ResolveFace(const QString& face) {
  if (QFontDatabase::hasFamily(face)) return QFont(face);
  for (const char* fallback : kFallbackFaces) {
    if (QFontDatabase::hasFamily(fallback)) {
      QFont font(fallback);
      font.setBold(true);
      return font;
    }
  }
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  return font;
}

}  // namespace

int CellHeight(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.ascent() + metrics.descent();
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

int DrawText(QPainter& painter, const QString& text, const QRect& rect, unsigned flags) {
  const TTextBlock block = LayOutText(text, rect.width(), painter.font(), flags);
  if (flags & kDtCalcRect) return block.Height;

  int top = rect.top();
  if ((flags & kDtSingleLine) && (flags & kDtVCenter)) top += (rect.height() - block.Cell) / 2;
  const int ascent = QFontMetrics(painter.font()).ascent();
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setBackgroundMode(Qt::TransparentMode);
  for (const TTextLine& line : block.Lines) {
    int left = rect.left();
    if (flags & kDtCenter) left += (rect.width() - line.Width) / 2;
    painter.drawText(QPoint(left, top + line.Top + ascent), line.Text);
  }
  painter.restore();
  return block.Height;
}

QFont FontByCellHeight(const QString& face, int cellHeight) {
  static QHash<QPair<QString, int>, QFont> cache;
  const auto key = qMakePair(face, cellHeight);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  QFont font = ResolveFace(face);
  int size = qMax(cellHeight, 1);
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (CellHeight(font) <= cellHeight) break;
  }
  font.setPixelSize(size);
  cache.insert(key, font);
  return font;
}
