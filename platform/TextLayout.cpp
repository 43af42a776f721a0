#include "platform/TextLayout.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QRawFont>

namespace {

// Bold sans-serif faces with Cyrillic letters that Debian ships, best first.
const char* const kFallbackFaces[] = {"Liberation Sans", "DejaVu Sans", "FreeSans"};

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

QFont MatchFace(const QString& face) {
  if (QFontDatabase::hasFamily(face)) return QFont(face);
  // The fallbacks are real family names: the list is enough, without asking the font
  // configuration for what each may stand for.
  const QStringList families = QFontDatabase::families();
  for (const char* fallback : kFallbackFaces) {
    if (families.contains(QLatin1String(fallback), Qt::CaseInsensitive)) {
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

// The face, or what replaces it, looked up once: every look-up asks the font
// configuration again.
QFont ResolveFace(const QString& face) {
  static QHash<QString, QFont> resolved;
  auto it = resolved.constFind(face);
  if (it == resolved.constEnd()) it = resolved.insert(face, MatchFace(face));
  return *it;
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
  DrawTextBlock(painter, block, rect, flags);
  return block.Height;
}

void DrawTextBlock(QPainter& painter, const TTextBlock& block, const QRect& rect, unsigned flags) {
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
}

namespace {

// One font per face, loaded once and let go with the application: its size-only copies
// tell the cells of every size.
QHash<QString, QRawFont>* gSizedFaces = nullptr;

void ForgetSizedFaces() {
  delete gSizedFaces;
  gSizedFaces = nullptr;
}

// The largest pixel size up to cellHeight whose cell fits, the cells read from size-only
// copies of one loaded font: a copy costs a few microseconds, where a font of a new size
// is matched and set up afresh. 0 when the font cannot be copied so.
int FittingPixelSize(const QFont& face, int cellHeight) {
  if (!gSizedFaces) {
    gSizedFaces = new QHash<QString, QRawFont>;
    qAddPostRoutine(ForgetSizedFaces);
  }
  auto it = gSizedFaces->find(face.key());
  if (it == gSizedFaces->end()) {
    // Loaded at a likely answer, which is then not loaded again: the usual sans-serif
    // faces have cells about 1.12 times their pixel size.
    QFont sized = face;
    sized.setPixelSize(qMax(1, cellHeight * 25 / 28));
    it = gSizedFaces->insert(face.key(), QRawFont::fromFont(sized));
  }
  QRawFont& raw = *it;
  if (!raw.isValid()) return 0;
  int size = cellHeight;
  for (; size > 1; --size) {
    raw.setPixelSize(size);
    if (!raw.isValid()) return 0;
    if (qRound(raw.ascent()) + qRound(raw.descent()) <= cellHeight) break;
  }
  return size;
}

}  // namespace

QFont FontByCellHeight(const QString& face, int cellHeight) {
  static QHash<QPair<QString, int>, QFont> cache;
  const auto key = qMakePair(face, cellHeight);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  QFont font = ResolveFace(face);
  int size = qMax(cellHeight, 1);
  // The copies' cells are the font's own; the answer is checked on the font itself all
  // the same (it is loaded to be drawn anyway), and searched for there if it is off.
  if (const int fitting = FittingPixelSize(font, size); fitting > 0) {
    font.setPixelSize(fitting);
    if (fitting == 1 || CellHeight(font) <= cellHeight) {
      cache.insert(key, font);
      return font;
    }
  }
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (CellHeight(font) <= cellHeight) break;
  }
  font.setPixelSize(size);
  cache.insert(key, font);
  return font;
}
