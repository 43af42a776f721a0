#include "tools/artgen/KitIcon.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

// A blue tile holding an answer sheet of three rows, a green tick badge at its foot.
constexpr int kSide = 64;
constexpr QRectF kTile(2, 2, 60, 60);
constexpr double kTileRadius = 12;
constexpr QRgb kTileTop = qRgb(84, 128, 206);
constexpr QRgb kTileBottom = qRgb(40, 72, 150);
constexpr QRectF kSheet(13, 9, 34, 44);
constexpr double kSheetRadius = 3;
constexpr QRgb kSheetFill = qRgb(253, 252, 247);
constexpr QRgb kSheetShadow = qRgba(16, 32, 72, 90);
constexpr QPointF kSheetShadowOffset(1.5, 2);
constexpr std::array<double, 3> kRowY = {18, 28, 38};
constexpr double kBulletX = 20;
constexpr double kBulletRadius = 3;
constexpr std::array<QRgb, 3> kBullets = {qRgb(255, 186, 52), qRgb(64, 96, 160), qRgb(64, 96, 160)};
constexpr double kLineLeft = 26;
constexpr double kLineRight = 42;
constexpr double kLineWidth = 3;
constexpr QRgb kLine = qRgb(170, 180, 198);
constexpr QPointF kBadgeCentre(46, 46);
constexpr double kBadgeRadius = 12;
constexpr QRgb kBadge = qRgb(52, 168, 83);
constexpr QRgb kBadgeEdge = qRgb(255, 255, 255);
constexpr std::array<QPointF, 3> kTick = {QPointF(40, 46), QPointF(44.5, 50.5), QPointF(52, 41.5)};
constexpr double kTickWidth = 3.5;

}  // namespace

bool WriteKitIcon(const QString& dir, QString* failed) {
  QImage icon(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  QLinearGradient shade(kTile.topLeft(), kTile.bottomLeft());
  shade.setColorAt(0, QColor(kTileTop));
  shade.setColorAt(1, QColor(kTileBottom));
  painter.setBrush(shade);
  painter.drawRoundedRect(kTile, kTileRadius, kTileRadius);

  painter.setBrush(QColor::fromRgba(kSheetShadow));
  painter.drawRoundedRect(kSheet.translated(kSheetShadowOffset), kSheetRadius, kSheetRadius);
  painter.setBrush(QColor(kSheetFill));
  painter.drawRoundedRect(kSheet, kSheetRadius, kSheetRadius);
  for (size_t row = 0; row < kRowY.size(); ++row) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kBullets[row]));
    painter.drawEllipse(QPointF(kBulletX, kRowY[row]), kBulletRadius, kBulletRadius);
    painter.setPen(QPen(QColor(kLine), kLineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kLineLeft, kRowY[row]), QPointF(kLineRight, kRowY[row]));
  }

  painter.setPen(QPen(QColor(kBadgeEdge), 2));
  painter.setBrush(QColor(kBadge));
  painter.drawEllipse(kBadgeCentre, kBadgeRadius, kBadgeRadius);
  painter.setPen(QPen(QColor(kBadgeEdge), kTickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(kTick.data(), static_cast<int>(kTick.size()));
  painter.end();

  const QString path = QDir(dir).filePath(QStringLiteral("quizkit.png"));
  if (icon.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) return true;
  *failed = path;
  return false;
}
