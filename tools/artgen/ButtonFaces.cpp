// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/artgen/ButtonFaces.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <array>

#include "platform/ButtonColors.h"
#include "kit/screen/ScreenTable.h"
#include "tools/artgen/BmpWriter.h"
#include "tools/artgen/Palette.h"

namespace {

constexpr int kBitsPerPixel = 4;
constexpr QSize kFaceSize(92, 17);
// DejaVu's hinting keeps small unsmoothed bold letters apart; Liberation's run together.
constexpr char kFontFamily[] = "DejaVu Sans";
constexpr int kWordSize = 11;
// The faces use VGA colours only and unsmoothed text, so they need no quantizing.
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kDarkGrey = qRgb(128, 128, 128);
constexpr QRgb kBrightGreen = qRgb(0, 255, 0);

// Up face: black word, white shadow, raised bevel. Pressed face: green word, dark grey
// shadow, flat, the word one pixel lower and to the right as if pushed in.
constexpr QPoint kShadowOffset(1, 1);
constexpr QPoint kPressedShift(1, 1);

struct TFace {
  int Command;
  const char* Word;
};
constexpr std::array<TFace, 3> kFaces = {
    {{CM_ABOUT, "About"}, {CM_EXIT, "Exit"}, {CM_RESTART, "Restart"}}};

QImage DrawFace(const QString& word, bool pressed) {
  QImage face(kFaceSize, QImage::Format_RGB32);
  face.fill(kButtonFaceColor);
  QPainter painter(&face);
  const QRect whole(QPoint(0, 0), kFaceSize);
  const QRect inside = whole.adjusted(1, 1, -1, -1);
  if (!pressed) {
    painter.fillRect(inside.left(), inside.top(), inside.width(), 1, QColor(kWhite));
    painter.fillRect(inside.left(), inside.top(), 1, inside.height(), QColor(kWhite));
    painter.fillRect(inside.left() + 1, inside.bottom(), inside.width() - 1, 1, QColor(kDarkGrey));
    painter.fillRect(inside.right(), inside.top() + 1, 1, inside.height() - 1, QColor(kDarkGrey));
  }
  painter.setPen(QColor(kBlack));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(whole.adjusted(0, 0, -1, -1));

  QFont font(kFontFamily);
  font.setPixelSize(kWordSize);
  font.setBold(true);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  painter.setFont(font);
  const QRect text = pressed ? inside.translated(kPressedShift) : inside;
  painter.setPen(QColor(pressed ? kDarkGrey : kWhite));
  painter.drawText(text.translated(kShadowOffset), Qt::AlignCenter, word);
  painter.setPen(QColor(pressed ? kBrightGreen : kBlack));
  painter.drawText(text, Qt::AlignCenter, word);
  return face;
}

bool Save(const QString& dir, int id, const QImage& face, QString* failed) {
  const QString path = QDir(dir).filePath(QStringLiteral("face%1.bmp").arg(id));
  if (WriteIndexedBmp(path, Quantize(face, VgaPalette()), kBitsPerPixel)) return true;
  *failed = path;
  return false;
}

}  // namespace

bool WriteButtonFaces(const QString& dir, QString* failed) {
  for (const TFace& face : kFaces) {
    const QString word = QString::fromLatin1(face.Word);
    if (!Save(dir, kUpFace + face.Command, DrawFace(word, false), failed)) return false;
    if (!Save(dir, kPressedFace + face.Command, DrawFace(word, true), failed)) return false;
  }
  return true;
}
