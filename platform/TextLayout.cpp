#include "platform/TextLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace {

// Bold sans-serif faces with Cyrillic letters that Debian ships, best first.
const char* const kFallbackFaces[] = {"Liberation Sans", "DejaVu Sans", "FreeSans"};

int QtFlags(unsigned flags) {
  int qt = (flags & kDtCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
  if ((flags & kDtSingleLine) && (flags & kDtVCenter)) {
    qt |= Qt::AlignVCenter;
  } else {
    qt |= Qt::AlignTop;
  }
  if (flags & kDtSingleLine) {
    qt |= Qt::TextSingleLine;
  } else if (flags & kDtWordBreak) {
    qt |= Qt::TextWordWrap;
  }
  return qt;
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

int DrawText(QPainter& painter, const QString& text, const QRect& rect, unsigned flags) {
  const int qtFlags = QtFlags(flags);
  const QFontMetrics metrics(painter.font());
  const QRect measured =
      metrics.boundingRect(QRect(rect.left(), rect.top(), rect.width(), 1 << 20), qtFlags, text);
  const int height = text.isEmpty() ? metrics.height() : measured.height();
  if (flags & kDtCalcRect) return height;

  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawText(rect, qtFlags, text);
  painter.restore();
  return height;
}

QFont FontByCellHeight(const QString& face, int cellHeight) {
  static QHash<QPair<QString, int>, QFont> cache;
  const auto key = qMakePair(face, cellHeight);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  QFont font = ResolveFace(face);
  int size = qMax(cellHeight, 1);
  for (; size > 1; --size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    if (metrics.ascent() + metrics.descent() <= cellHeight) break;
  }
  font.setPixelSize(size);
  cache.insert(key, font);
  return font;
}
