#include "platform/TextLayout.h"

#include <QPainter>

namespace {

bool IsLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

// Appends the lines of one paragraph (text without line ends) to the block. Without
// breaking at words it is a single line.
void BreakParagraph(const QString& text, int width, const TScreenFont& font, bool atWords,
                    TTextBlock& block) {
  const qsizetype n = text.size();
  // measured: the line's width when it was measured while taking its words, else -1.
  const auto addLine = [&](qsizetype from, qsizetype to, int measured) {
    while (to > from && text[to - 1] == u' ') --to;
    const QString line = text.mid(from, to - from);
    block.Lines.push_back({line, 0, measured >= 0 ? measured : font.Advance(line)});
  };
  if (!atWords) {
    block.Lines.push_back({text, 0, font.Advance(text)});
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
        const int candidate = font.Advance(text.mid(start, shown - start));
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

}  // namespace

TTextBlock LayOutText(const QString& text, int width, const TScreenFont& font, unsigned flags) {
  TTextBlock block;
  block.Cell = font.Cell();
  QString shown = text.left(text.indexOf(QChar(u'\0')));
  if (flags & kDtSingleLine) {
    for (QChar& c : shown) {
      if (IsLineEnd(c)) c = u' ';
    }
    BreakParagraph(shown, width, font, false, block);
  } else {
    const bool atWords = flags & kDtWordBreak;
    qsizetype from = 0;
    for (;;) {
      qsizetype to = from;
      while (to < shown.size() && !IsLineEnd(shown[to])) ++to;
      BreakParagraph(shown.mid(from, to - from), width, font, atWords, block);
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

int DrawText(QPainter& painter, const TScreenFont& font, const QString& text, const QRect& rect,
             unsigned flags) {
  const TTextBlock block = LayOutText(text, rect.width(), font, flags);
  if (flags & kDtCalcRect) return block.Height;
  DrawTextBlock(painter, font, block, rect, flags);
  return block.Height;
}

void DrawTextBlock(QPainter& painter, const TScreenFont& font, const TTextBlock& block,
                   const QRect& rect, unsigned flags) {
  int top = rect.top();
  if ((flags & kDtSingleLine) && (flags & kDtVCenter)) top += (rect.height() - block.Cell) / 2;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setBackgroundMode(Qt::TransparentMode);
  for (const TTextLine& line : block.Lines) {
    int left = rect.left();
    if (flags & kDtCenter) left += (rect.width() - line.Width) / 2;
    font.Draw(painter, QPoint(left, top + line.Top + font.Ascent()), line.Text);
  }
  painter.restore();
}
