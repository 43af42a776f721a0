// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/artgen/DemoPictures.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>

#include "tools/artgen/BmpWriter.h"
#include "tools/artgen/Palette.h"

namespace {

constexpr int kBitsPerPixel = 8;
constexpr char kFontFamily[] = "Liberation Sans";

// Shared by several pictures. Slots and marks are drawn over the answer panel, so
// their ground is the panel's paper colour and their corners vanish into it.
constexpr QRgb kPaper = qRgb(253, 252, 247);
constexpr QRgb kFrame = qRgb(64, 80, 116);
constexpr QRgb kCaptionInk = qRgb(108, 122, 150);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr char kKitName[] = "Компьютерные тесты";

// Background, in the order it is drawn. The runner draws its counter in blue at
// (10, 6)-(97, 32), its verdict in green or red at (114, 9)-(313, 29), its buttons at
// x 324..635, y 10..34, its question and answers in black over the panel, and its
// progress bar into (7, 460)-(267, 472).
constexpr QSize kWindowSize(640, 480);
constexpr QRgb kDesk = qRgb(223, 230, 240);
constexpr QRgb kDeskLight = qRgb(243, 246, 250);
constexpr QRect kCounterTag(4, 3, 100, 33);
constexpr QRgb kCounterTagFill = kWhite;
constexpr QRgb kCounterTagEdge = qRgb(150, 168, 196);
// Bright green on a light ground is hardly legible, so the verdict gets a dark display
// on which both the green and the red verdict stand out.
constexpr QRect kVerdictDisplay(108, 4, 212, 31);
constexpr QRgb kVerdictDisplayFill = qRgb(30, 38, 56);
constexpr QRgb kVerdictDisplayEdge = qRgb(14, 18, 28);
constexpr QRect kPanel(10, 46, 622, 406);
constexpr QRgb kPanelEdge = qRgb(166, 180, 204);
constexpr QRgb kPanelShadow = qRgb(200, 209, 223);
constexpr int kPanelShadowOffset = 2;
constexpr double kPanelRadius = 6;
constexpr QRect kBarTrough(7, 460, 260, 12);
constexpr QRgb kBarTroughFill = qRgb(236, 240, 246);
constexpr QRgb kGrooveShade = qRgb(120, 134, 160);
constexpr QRgb kGrooveRim = qRgb(176, 188, 208);
constexpr QRect kFooterCaption(300, 455, 326, 22);
constexpr int kFooterCaptionSize = 13;

// Answer slots: one key per slot with its letter, passive and lit.
constexpr QSize kSlotSize(60, 60);
constexpr std::array<const char*, 4> kSlotLetters = {"А", "Б", "В", "Г"};
constexpr std::array<const char*, 4> kPassiveSlotFiles = {"ap.bmp", "bp.bmp", "cp.bmp", "dp.bmp"};
constexpr std::array<const char*, 4> kActiveSlotFiles = {"aa.bmp", "ba.bmp", "ca.bmp", "da.bmp"};
struct TKeyLook {
  QRgb Top;
  QRgb Bottom;
  QRgb Edge;
  QRgb Ink;
  QRgb Surround;  // a shadow under the passive key, a glow round the lit one
};
constexpr TKeyLook kPassiveKey = {qRgb(232, 239, 251), qRgb(194, 210, 239), qRgb(64, 96, 160),
                                  qRgb(34, 58, 120), qRgb(212, 217, 226)};
constexpr TKeyLook kLitKey = {qRgb(255, 240, 160), qRgb(255, 186, 52), qRgb(204, 116, 14),
                              qRgb(110, 48, 0), qRgb(255, 222, 120)};
// Fractions of the key's side, so that the same key draws at any size.
constexpr double kKeyInset = 2.0 / 60;
constexpr double kKeyBody = 55.0 / 60;
constexpr double kKeyRadius = 9.0 / 60;
constexpr double kKeyEdgeWidth = 2.0 / 60;
constexpr double kKeyLetterSize = 34.0 / 60;
constexpr double kKeyShadowOffset = 2.0 / 60;

// Result marks: a disc with a white symbol, its mask black exactly where the disc is.
constexpr QSize kMarkSize(48, 48);
constexpr QRectF kMarkDisc(2, 2, 44, 44);
constexpr double kMarkEdgeWidth = 2;
constexpr double kMarkStroke = 6;
constexpr int kPercentSize = 28;
enum class TSymbol { Tick, Cross, Percent };
struct TMarkLook {
  const char* ImageFile;
  const char* MaskFile;
  QRgb Fill;
  QRgb Edge;
  TSymbol Symbol;
};
constexpr std::array<TMarkLook, 3> kMarks = {{
    {"mr.bmp", "mr_.bmp", qRgb(52, 168, 83), qRgb(30, 120, 56), TSymbol::Tick},
    {"mw.bmp", "mw_.bmp", qRgb(214, 58, 58), qRgb(150, 30, 30), TSymbol::Cross},
    {"mp.bmp", "mp_.bmp", qRgb(52, 104, 200), qRgb(30, 66, 140), TSymbol::Percent},
}};
constexpr std::array<QPointF, 3> kTick = {QPointF(13, 25), QPointF(21, 33), QPointF(35, 16)};
constexpr std::array<QPointF, 4> kCross = {QPointF(16, 16), QPointF(32, 32), QPointF(32, 16),
                                           QPointF(16, 32)};

// About picture, in the order it is drawn. The box has no border of its own.
constexpr QSize kAboutSize(360, 220);
constexpr QRect kAboutBand(1, 1, 358, 58);
constexpr QRgb kAboutBandFill = qRgb(46, 74, 132);
constexpr QRect kAboutKey(14, 10, 40, 40);
constexpr QRect kAboutTitle(66, 1, 290, 58);
constexpr int kAboutTitleSize = 24;
constexpr QRect kAboutText(24, 72, 312, 50);
constexpr int kAboutTextSize = 16;
constexpr QRgb kAboutInk = qRgb(40, 44, 52);
// A no-break space keeps the number with its noun when the line wraps.
constexpr char kAboutLine[] = "Тестирование с выбором ответа: 35\u00A0вопросов, итог в конце.";
constexpr int kAboutKeysTop = 132;
constexpr int kAboutKeySide = 28;
constexpr int kAboutKeyGap = 10;
constexpr QRect kAboutRule(24, 178, 312, 1);
constexpr QRect kAboutHintBox(0, 184, 360, 28);
constexpr int kAboutHintSize = 14;
constexpr char kAboutHint[] = "Щёлкните, чтобы закрыть";

// Every colour drawn, and the pairs that meet at antialiased edges.
QList<QRgb> ExactColours() {
  QList<QRgb> colours = {kPaper,
                         kFrame,
                         kCaptionInk,
                         kDesk,
                         kDeskLight,
                         kCounterTagEdge,
                         kVerdictDisplayFill,
                         kVerdictDisplayEdge,
                         kPanelEdge,
                         kPanelShadow,
                         kBarTroughFill,
                         kGrooveShade,
                         kGrooveRim,
                         kAboutBandFill,
                         kAboutInk};
  for (const TKeyLook& key : {kPassiveKey, kLitKey}) {
    colours << key.Top << key.Bottom << key.Edge << key.Ink << key.Surround;
  }
  for (const TMarkLook& mark : kMarks) colours << mark.Fill << mark.Edge;
  return colours;
}

QList<TBlendPair> BlendPairs() {
  QList<TBlendPair> pairs = {
      {kCounterTagEdge, kDesk},     {kCounterTagEdge, kCounterTagFill},
      {kVerdictDisplayEdge, kDesk}, {kVerdictDisplayEdge, kVerdictDisplayFill},
      {kPanelEdge, kDesk},          {kPanelEdge, kPaper},
      {kPanelShadow, kDesk},        {kCaptionInk, kDesk},
      {kCaptionInk, kPaper},        {kAboutInk, kPaper},
      {kWhite, kAboutBandFill},     {kLitKey.Surround, kAboutBandFill},
  };
  for (const TKeyLook& key : {kPassiveKey, kLitKey}) {
    pairs << TBlendPair(key.Top, key.Bottom) << TBlendPair(key.Ink, key.Top)
          << TBlendPair(key.Ink, key.Bottom) << TBlendPair(key.Edge, key.Top)
          << TBlendPair(key.Edge, key.Bottom) << TBlendPair(key.Edge, key.Surround)
          << TBlendPair(key.Surround, kPaper);
  }
  pairs << TBlendPair(kPassiveKey.Edge, kPaper);
  for (const TMarkLook& mark : kMarks) {
    pairs << TBlendPair(mark.Edge, kPaper) << TBlendPair(mark.Edge, mark.Fill)
          << TBlendPair(kWhite, mark.Fill);
  }
  return pairs;
}

QFont BoldFont(int pixelSize) {
  QFont font(kFontFamily);
  font.setPixelSize(pixelSize);
  font.setBold(true);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// A one-pixel outline inside rect, exact to the pixel.
void Outline(QPainter& painter, const QRect& rect, QRgb colour) {
  painter.fillRect(rect.left(), rect.top(), rect.width(), 1, QColor(colour));
  painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, QColor(colour));
  painter.fillRect(rect.left(), rect.top(), 1, rect.height(), QColor(colour));
  painter.fillRect(rect.right(), rect.top(), 1, rect.height(), QColor(colour));
}

// A rounded plate with a one-pixel edge, the edge lying inside rect.
void Plate(QPainter& painter, const QRect& rect, double radius, QRgb fill, QRgb edge) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(edge), 1));
  painter.setBrush(QColor(fill));
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.setRenderHint(QPainter::Antialiasing, false);
}

QImage DrawBackground() {
  QImage image(kWindowSize, QImage::Format_RGB32);
  image.fill(kDesk);
  QPainter painter(&image);
  const QRect window(QPoint(0, 0), kWindowSize);
  Outline(painter, window, kFrame);
  Outline(painter, window.adjusted(1, 1, -1, -1), kDeskLight);

  Plate(painter, kCounterTag, 5, kCounterTagFill, kCounterTagEdge);
  Plate(painter, kVerdictDisplay, 5, kVerdictDisplayFill, kVerdictDisplayEdge);

  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(kPanelShadow));
  painter.drawRoundedRect(QRectF(kPanel.translated(kPanelShadowOffset, kPanelShadowOffset)),
                          kPanelRadius, kPanelRadius);
  painter.setRenderHint(QPainter::Antialiasing, false);
  Plate(painter, kPanel, kPanelRadius, kPaper, kPanelEdge);

  // A sunken groove: the trough the runner fills, shaded above and left, lit below
  // and right, and a soft rim round it all.
  painter.fillRect(kBarTrough, QColor(kBarTroughFill));
  const QRect groove = kBarTrough.adjusted(-1, -1, 1, 1);
  Outline(painter, groove.adjusted(-1, -1, 1, 1), kGrooveRim);
  Outline(painter, groove, kWhite);
  painter.fillRect(groove.left(), groove.top(), groove.width() - 1, 1, QColor(kGrooveShade));
  painter.fillRect(groove.left(), groove.top(), 1, groove.height() - 1, QColor(kGrooveShade));

  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(BoldFont(kFooterCaptionSize));
  painter.setPen(QColor(kCaptionInk));
  painter.drawText(kFooterCaption, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(kKitName));
  return image;
}

// One answer key filling box: a rounded body with a top-to-bottom shade, an edge and
// its letter, over a shadow (passive) or inside a glow (lit).
void PaintKey(QPainter& painter, const QRect& box, const QString& letter, const TKeyLook& look,
              bool lit) {
  const double side = box.width();
  const QRectF body(box.left() + side * kKeyInset, box.top() + side * kKeyInset, side * kKeyBody,
                    side * kKeyBody);
  const double radius = side * kKeyRadius;
  const double edgeWidth = side * kKeyEdgeWidth;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(look.Surround));
  if (lit) {
    const double glow = side * kKeyInset;
    painter.drawRoundedRect(body.adjusted(-glow, -glow, glow, glow), radius + glow, radius + glow);
  } else {
    const double offset = side * kKeyShadowOffset;
    painter.drawRoundedRect(body.translated(offset, offset), radius, radius);
  }
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, QColor(look.Top));
  shade.setColorAt(1, QColor(look.Bottom));
  painter.setBrush(shade);
  painter.setPen(QPen(QColor(look.Edge), edgeWidth));
  const double half = edgeWidth / 2;
  painter.drawRoundedRect(body.adjusted(half, half, -half, -half), radius, radius);
  painter.setFont(BoldFont(static_cast<int>(side * kKeyLetterSize)));
  painter.setPen(QColor(look.Ink));
  painter.drawText(body, Qt::AlignCenter, letter);
  painter.setRenderHint(QPainter::Antialiasing, false);
}

QImage DrawSlot(int slot, bool lit) {
  QImage image(kSlotSize, QImage::Format_RGB32);
  image.fill(kPaper);
  QPainter painter(&image);
  PaintKey(painter, QRect(QPoint(0, 0), kSlotSize), QString::fromUtf8(kSlotLetters[slot]),
           lit ? kLitKey : kPassiveKey, lit);
  return image;
}

// The mark alone on a transparent ground: its coverage decides the mask.
QImage DrawMarkShape(const TMarkLook& look) {
  QImage shape(kMarkSize, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  QPainter painter(&shape);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(look.Edge), kMarkEdgeWidth));
  painter.setBrush(QColor(look.Fill));
  const double half = kMarkEdgeWidth / 2;
  painter.drawEllipse(kMarkDisc.adjusted(half, half, -half, -half));
  QPen stroke(QColor(kWhite), kMarkStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(stroke);
  painter.setBrush(Qt::NoBrush);
  switch (look.Symbol) {
    case TSymbol::Tick:
      painter.drawPolyline(kTick.data(), static_cast<int>(kTick.size()));
      break;
    case TSymbol::Cross:
      painter.drawLine(kCross[0], kCross[1]);
      painter.drawLine(kCross[2], kCross[3]);
      break;
    case TSymbol::Percent:
      painter.setFont(BoldFont(kPercentSize));
      painter.drawText(kMarkDisc, Qt::AlignCenter, QStringLiteral("%"));
      break;
  }
  return shape;
}

// The runner ANDs the mask in, then ORs the image: the image is the mark composed on
// the panel's paper wherever the mask is black, and black wherever the mask is white.
void SplitMark(const QImage& shape, QImage* image, QImage* mask) {
  *image = QImage(kMarkSize, QImage::Format_RGB32);
  image->fill(kPaper);
  QPainter painter(image);
  painter.drawImage(0, 0, shape);
  painter.end();
  *mask = QImage(kMarkSize, QImage::Format_RGB32);
  for (int y = 0; y < shape.height(); ++y) {
    for (int x = 0; x < shape.width(); ++x) {
      const bool covered = qAlpha(shape.pixel(x, y)) != 0;
      mask->setPixel(x, y, covered ? kBlack : kWhite);
      if (!covered) image->setPixel(x, y, kBlack);
    }
  }
}

QImage DrawAbout() {
  QImage image(kAboutSize, QImage::Format_RGB32);
  image.fill(kPaper);
  QPainter painter(&image);
  Outline(painter, QRect(QPoint(0, 0), kAboutSize), kFrame);
  painter.fillRect(kAboutBand, QColor(kAboutBandFill));
  PaintKey(painter, kAboutKey, QString::fromUtf8(kSlotLetters[0]), kLitKey, true);

  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(BoldFont(kAboutTitleSize));
  painter.setPen(QColor(kWhite));
  painter.drawText(kAboutTitle, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kKitName));

  painter.setFont(BoldFont(kAboutTextSize));
  painter.setPen(QColor(kAboutInk));
  painter.drawText(kAboutText, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromUtf8(kAboutLine));

  const int rowWidth =
      static_cast<int>(kSlotLetters.size()) * (kAboutKeySide + kAboutKeyGap) - kAboutKeyGap;
  int left = (kAboutSize.width() - rowWidth) / 2;
  for (const char* letter : kSlotLetters) {
    PaintKey(painter, QRect(left, kAboutKeysTop, kAboutKeySide, kAboutKeySide),
             QString::fromUtf8(letter), kPassiveKey, false);
    left += kAboutKeySide + kAboutKeyGap;
  }

  painter.fillRect(kAboutRule, QColor(kPanelEdge));
  painter.setFont(BoldFont(kAboutHintSize));
  painter.setPen(QColor(kCaptionInk));
  painter.drawText(kAboutHintBox, Qt::AlignCenter, QString::fromUtf8(kAboutHint));
  return image;
}

bool Save(const QString& dir, const char* name, const QImage& picture, const QList<QRgb>& palette,
          QString* failed) {
  const QString path = QDir(dir).filePath(QString::fromUtf8(name));
  if (WriteIndexedBmp(path, Quantize(picture, palette), kBitsPerPixel)) return true;
  *failed = path;
  return false;
}

}  // namespace

bool WriteDemoPictures(const QString& dir, QString* failed) {
  const QList<QRgb> palette = MakePalette(ExactColours(), BlendPairs());
  if (palette.isEmpty()) {
    *failed = QStringLiteral("(palette: more than 256 colours planned)");
    return false;
  }
  if (!Save(dir, "backgrnd.bmp", DrawBackground(), palette, failed)) return false;
  for (int slot = 0; slot < static_cast<int>(kSlotLetters.size()); ++slot) {
    if (!Save(dir, kPassiveSlotFiles[slot], DrawSlot(slot, false), palette, failed)) return false;
    if (!Save(dir, kActiveSlotFiles[slot], DrawSlot(slot, true), palette, failed)) return false;
  }
  for (const TMarkLook& look : kMarks) {
    QImage image;
    QImage mask;
    SplitMark(DrawMarkShape(look), &image, &mask);
    if (!Save(dir, look.ImageFile, image, palette, failed)) return false;
    if (!Save(dir, look.MaskFile, mask, palette, failed)) return false;
  }
  return Save(dir, "about.bmp", DrawAbout(), palette, failed);
}
