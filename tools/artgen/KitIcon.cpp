// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/artgen/KitIcon.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <array>

namespace {

// A blue tile holding an answer sheet of three rows, a green tick badge at its foot.
constexpr int kSide = 64;
// This and the measures below are in units of a 64 x 64 drawing, not output pixels. The tile spans
// 2 to 62, leaving a clear margin of 2 on each side.
constexpr QRectF kTile(2, 2, 60, 60);
constexpr double kTileRadius = 12;
constexpr QRgb kTileTop = qRgb(84, 128, 206);
constexpr QRgb kTileBottom = qRgb(40, 72, 150);
constexpr QRectF kSheet(13, 9, 34, 44);
constexpr double kSheetRadius = 3;
constexpr QRgb kSheetFill = qRgb(253, 252, 247);
// The one translucent colour here: its alpha of 90 has to be carried separately wherever a
// conversion keeps only red, green and blue.
constexpr QRgb kSheetShadow = qRgba(16, 32, 72, 90);
constexpr QPointF kSheetShadowOffset(1.5, 2);
// Row centres, also used as the index into kBullets, so both arrays must keep the same length.
constexpr std::array<double, 3> kRowY = {18, 28, 38};
constexpr double kBulletX = 20;
constexpr double kBulletRadius = 3;
constexpr std::array<QRgb, 3> kBullets = {qRgb(255, 186, 52), qRgb(64, 96, 160), qRgb(64, 96, 160)};
constexpr double kLineLeft = 26;
constexpr double kLineRight = 42;
constexpr double kLineWidth = 3;
constexpr QRgb kLine = qRgb(170, 180, 198);
// With its edge the badge reaches 13 units from the centre, so it covers the right end of the
// third row's line (y 38, x up to 42).
constexpr QPointF kBadgeCentre(46, 46);
constexpr double kBadgeRadius = 12;
constexpr QRgb kBadge = qRgb(52, 168, 83);
constexpr QRgb kBadgeEdge = qRgb(255, 255, 255);
constexpr double kBadgeEdgeWidth = 2;
constexpr std::array<QPointF, 3> kTick = {QPointF(40, 46), QPointF(44.5, 50.5), QPointF(52, 41.5)};
constexpr double kTickWidth = 3.5;

// Paints from back to front in 64-unit coordinates and leaves scaling to the caller. KitIconSvg
// repeats the same shapes in the same order, so a change to a shape or to the order here must be
// made there as well.
void DrawKitIcon(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  QLinearGradient shade(kTile.topLeft(), kTile.bottomLeft());
  shade.setColorAt(0, QColor(kTileTop));
  shade.setColorAt(1, QColor(kTileBottom));
  painter.setBrush(shade);
  painter.drawRoundedRect(kTile, kTileRadius, kTileRadius);

  // fromRgba keeps the alpha; the plain QColor(QRgb) constructor would ignore it and give an
  // opaque shadow.
  painter.setBrush(QColor::fromRgba(kSheetShadow));
  painter.drawRoundedRect(kSheet.translated(kSheetShadowOffset), kSheetRadius, kSheetRadius);
  painter.setBrush(QColor(kSheetFill));
  painter.drawRoundedRect(kSheet, kSheetRadius, kSheetRadius);
  for (size_t row = 0; row < kRowY.size(); ++row) {
    // The previous row left the line pen set; without this reset the second and third bullets
    // would gain a grey outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kBullets[row]));
    painter.drawEllipse(QPointF(kBulletX, kRowY[row]), kBulletRadius, kBulletRadius);
    painter.setPen(QPen(QColor(kLine), kLineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kLineLeft, kRowY[row]), QPointF(kLineRight, kRowY[row]));
  }

  painter.setPen(QPen(QColor(kBadgeEdge), kBadgeEdgeWidth));
  painter.setBrush(QColor(kBadge));
  painter.drawEllipse(kBadgeCentre, kBadgeRadius, kBadgeRadius);
  painter.setPen(QPen(QColor(kBadgeEdge), kTickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(kTick.data(), static_cast<int>(kTick.size()));
}

// The icon drawn at side x side pixels.
QImage KitIcon(int side) {
  QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  // Scaling the painter rather than a finished bitmap redraws the shapes at each size. For side 32
  // the factor is 0.5, so the tile covers 1 to 31.
  painter.scale(static_cast<double>(side) / kSide, static_cast<double>(side) / kSide);
  DrawKitIcon(painter);
  painter.end();
  // Painting used premultiplied alpha; the result is handed on with straight alpha, the form PNG
  // stores.
  return icon.convertToFormat(QImage::Format_ARGB32);
}

QString Number(double value) { return QString::number(value, 'g', 6); }

// HexRgb drops alpha: kSheetShadow becomes "#102048", and its opacity has to be written as a
// separate attribute.
QString Colour(QRgb colour) { return QColor(colour).name(QColor::HexRgb); }

// fill is complete attribute text rather than a colour, so a caller can pass a gradient reference
// or add an opacity.
QString Rect(QRectF rect, double radius, const QString& fill) {
  return QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
      .arg(Number(rect.x()), Number(rect.y()), Number(rect.width()), Number(rect.height()),
           Number(radius), fill);
}

// The same drawing as DrawKitIcon, as SVG in the same 64-unit space.
QString KitIconSvg() {
  // userSpaceOnUse makes the gradient run between absolute y positions, 2 to 62, matching the
  // QLinearGradient in DrawKitIcon. QRectF's bottom() is y plus height, without the one-pixel
  // offset of QRect.
  QString svg = QStringLiteral(
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                    "viewBox=\"0 0 %1 %1\">\n"
                    "  <defs>\n"
                    "    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" "
                    "x1=\"%2\" y1=\"%3\" x2=\"%2\" y2=\"%4\">\n"
                    "      <stop offset=\"0\" stop-color=\"%5\"/>\n"
                    "      <stop offset=\"1\" stop-color=\"%6\"/>\n"
                    "    </linearGradient>\n"
                    "  </defs>\n")
                    .arg(QString::number(kSide), Number(kTile.left()), Number(kTile.top()),
                         Number(kTile.bottom()), Colour(kTileTop), Colour(kTileBottom));
  svg += Rect(kTile, kTileRadius, QStringLiteral("fill=\"url(#tile)\""));
  // SVG opacity runs from 0 to 1, so alpha 90 becomes 90 / 255, written as 0.352941.
  svg += Rect(kSheet.translated(kSheetShadowOffset), kSheetRadius,
              QStringLiteral("fill=\"%1\" fill-opacity=\"%2\"")
                  .arg(Colour(kSheetShadow), Number(qAlpha(kSheetShadow) / 255.0)));
  svg += Rect(kSheet, kSheetRadius, QStringLiteral("fill=\"%1\"").arg(Colour(kSheetFill)));
  for (size_t row = 0; row < kRowY.size(); ++row) {
    svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
               .arg(Number(kBulletX), Number(kRowY[row]), Number(kBulletRadius),
                    Colour(kBullets[row]));
    // The line is horizontal, so %2 supplies both y1 and y2.
    svg += QStringLiteral(
               "  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"%4\" "
               "stroke-width=\"%5\" stroke-linecap=\"round\"/>\n")
               .arg(Number(kLineLeft), Number(kRowY[row]), Number(kLineRight), Colour(kLine),
                    Number(kLineWidth));
  }
  svg += QStringLiteral(
             "  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" stroke=\"%5\" "
             "stroke-width=\"%6\"/>\n")
             .arg(Number(kBadgeCentre.x()), Number(kBadgeCentre.y()), Number(kBadgeRadius),
                  Colour(kBadge), Colour(kBadgeEdge), Number(kBadgeEdgeWidth));
  // Builds the list "40,46 44.5,50.5 52,41.5": a comma within each point, a space between points.
  QStringList points;
  for (const QPointF& point : kTick) points << Number(point.x()) + "," + Number(point.y());
  svg += QStringLiteral(
             "  <polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
             "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n")
             .arg(points.join(' '), Colour(kBadgeEdge), Number(kTickWidth));
  return svg + QStringLiteral("</svg>\n");
}

}  // namespace

bool WriteKitIcon(const QString& dir, QString* failed) {
  const QString path = QDir(dir).filePath(QStringLiteral("quizkit.png"));
  if (KitIcon(kSide).save(path, "PNG")) return true;
  *failed = path;
  return false;
}

// Writes one PNG per side in kDesktopIconSides, then the SVG. The first failure ends the run with
// its path in *failed, and files already written stay in dir.
bool WriteDesktopIcons(const QString& dir, QString* failed) {
  for (int side : kDesktopIconSides) {
    const QString path = QDir(dir).filePath(QStringLiteral("quizkit-%1.png").arg(side));
    if (!KitIcon(side).save(path, "PNG")) {
      *failed = path;
      return false;
    }
  }
  const QString path = QDir(dir).filePath(QStringLiteral("quizkit.svg"));
  QFile file(path);
  // write() may only fill QFile's buffer, so flush() is checked too; otherwise an error on
  // reaching the disk would surface only at closing, after success had been returned.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(KitIconSvg().toUtf8()) >= 0 && file.flush()) {
    return true;
  }
  *failed = path;
  return false;
}
