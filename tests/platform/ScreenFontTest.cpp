#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/FontFace.h"
#include "platform/FontFile.h"
#include "platform/ScreenFont.h"
#include "tests/common/ScratchDir.h"
#include "tests/platform/TestApplication.h"

namespace {

constexpr char kFace[] = "Arbat-Bold";
constexpr QRgb kPaper = qRgb(255, 255, 255);
constexpr QRgb kInk = qRgb(0, 0, 255);
// Braille, which the machine's DejaVu Sans has and Liberation Sans lacks.
const QString kBraille = QStringLiteral("\u2801\u2803");

// The picture's inked area: everything that is not paper.
QRect Inked(const QImage& image) {
  QRect inked;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != kPaper) inked |= QRect(x, y, 1, 1);
    }
  }
  return inked;
}

// The text drawn in blue on white, its base line at the point, on any paint device.
template <typename TDevice>
QImage DrawnOn(TDevice device, const TScreenFont& font, const QString& text, QPoint baseline) {
  device.fill(kPaper);
  QPainter painter(&device);
  painter.setPen(QColor(kInk));
  font.Draw(painter, baseline, text);
  painter.end();
  if constexpr (std::is_same_v<TDevice, QPixmap>) {
    return device.toImage().convertToFormat(QImage::Format_RGB32);
  } else {
    return device;
  }
}

// The points inked through, in the pen's colour exactly.
std::vector<QPoint> Solid(const QImage& image) {
  std::vector<QPoint> solid;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == kInk) solid.emplace_back(x, y);
    }
  }
  return solid;
}

QImage Paper() { return QImage(400, 80, QImage::Format_RGB32); }

TEST(FindFontFile, TakesTheFaceOrABoldSansSerifWithCyrillic) {
  const struct {
    const char* Face;
    const char* File;  // the end of the file's path
  } cases[] = {
      {"Liberation Sans", "/LiberationSans-Regular.ttf"},
      {"DejaVu Sans", "/DejaVuSans.ttf"},
      {"liberation serif", "/LiberationSerif-Regular.ttf"},
      {kFace, "/LiberationSans-Bold.ttf"},
      {"", "/LiberationSans-Bold.ttf"},
      {"Liberation Sans\"; rm -rf /", "/LiberationSans-Bold.ttf"},
  };
  for (const auto& c : cases) {
    const TFontFile file = FindFontFile(c.Face);
    EXPECT_TRUE(file.Path.ends_with(c.File)) << c.Face << ": " << file.Path;
    EXPECT_EQ(file.Index, 0) << c.Face;
  }
}

TEST(TFontFace, OpensScalableFacesOnceAndRefusesTheRest) {
  const TFontFile file = FindFontFile("Liberation Sans");
  TFontFace* face = TFontFace::Open(file.Path, 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(TFontFace::Open(file.Path, 0), face);
  EXPECT_EQ(face->Family(), "Liberation Sans");
  EXPECT_FALSE(face->Bold());

  const TScratchDir dir;
  const std::string junk = (dir.Path() / "junk.ttf").string();
  std::ofstream(junk) << "not a font at all";
  EXPECT_EQ(TFontFace::Open(junk, 0), nullptr);
  EXPECT_EQ(TFontFace::Open((dir.Path() / "missing.ttf").string(), 0), nullptr);
  EXPECT_EQ(TFontFace::Open(file.Path, 7), nullptr);
}

TEST(TFontFace, MeasuresAndRendersGlyphs) {
  TFontFace* face = TFontFace::Open(FindFontFile("Liberation Sans").Path, 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GlyphIndex(U'\u2801'), 0u);
  const unsigned w = face->GlyphIndex(U'Ж');
  const unsigned i = face->GlyphIndex(U'i');
  const unsigned space = face->GlyphIndex(U' ');
  ASSERT_NE(w, 0u);
  ASSERT_NE(i, 0u);
  for (const int size : {8, 19, 40}) {
    EXPECT_GT(face->Advance(size, w), face->Advance(size, i)) << size;
    const TGlyph& glyph = face->Rendered(size, w);
    EXPECT_EQ(glyph.Advance, face->Advance(size, w)) << size;
    ASSERT_EQ(glyph.Coverage.size(), static_cast<size_t>(glyph.Width * glyph.Height)) << size;
    // Inked: unhinted strokes straddle pixels, but not all of them thinly.
    EXPECT_GT(*std::max_element(glyph.Coverage.begin(), glyph.Coverage.end()), 160) << size;
    EXPECT_LE(glyph.Top, face->Ascent(size)) << size;
    EXPECT_TRUE(face->Rendered(size, space).Coverage.empty()) << size;
    EXPECT_GT(face->Advance(size, space), 0) << size;
  }
}

// The cells are Qt's own for the same face: the screens keep their heights and sizes.
TEST(TFontFace, HasQtsAscentAndDescent) {
  EnsureApplication();
  for (const char* name : {"Liberation Sans", "DejaVu Sans", "Liberation Serif"}) {
    const TFontFile file = FindFontFile(name);
    TFontFace* face = TFontFace::Open(file.Path, file.Index);
    ASSERT_NE(face, nullptr) << name;
    for (int size = 6; size <= 40; ++size) {
      const QRawFont qt(QString::fromStdString(file.Path), size);
      EXPECT_EQ(face->Ascent(size), qRound(qt.ascent())) << name << " " << size;
      EXPECT_EQ(face->Descent(size), qRound(qt.descent())) << name << " " << size;
    }
  }
}

// Letters are set at whole-pixel advances, without kerning: a text is as wide as its
// letters, which is what the checker's quick bounds and the line breaking rely on.
TEST(TScreenFont, ATextIsAsWideAsItsLetters) {
  EnsureApplication();
  const TScreenFont font = FontByCellHeight(kFace, 22);
  for (const QString text : {"AV", "Ту", "Вопрос Вопрос", "L'été"}) {
    int letters = 0;
    for (const QChar c : text) letters += font.Advance(QString(c));
    EXPECT_EQ(font.Advance(text), letters) << text.toStdString();
  }
  EXPECT_EQ(font.Advance(""), 0);
  EXPECT_EQ(TScreenFont().Advance("text"), 0);
}

// What the face draws itself, on a picture, and what Qt draws for it elsewhere, land in
// the same place.
TEST(TScreenFont, DrawsOnPicturesAsQtDrawsElsewhere) {
  EnsureApplication();
  const TScreenFont font = FontByCellHeight(kFace, 26);
  const QString text = "Ответ 12/35";
  const QImage own = DrawnOn(Paper(), font, text, {10, 40});
  const QImage byQt = DrawnOn(QPixmap(400, 80), font, text, {10, 40});
  const QRect ownInk = Inked(own);
  const QRect qtInk = Inked(byQt);
  ASSERT_FALSE(ownInk.isEmpty());
  EXPECT_LE(std::abs(ownInk.left() - qtInk.left()), 1);
  EXPECT_LE(std::abs(ownInk.right() - qtInk.right()), 2);
  EXPECT_LE(std::abs(ownInk.top() - qtInk.top()), 1);
  EXPECT_LE(std::abs(ownInk.bottom() - qtInk.bottom()), 1);
  // Where a letter is inked through, it is the pen's colour exactly.
  EXPECT_GT(Solid(own).size(), 50u);
}

// A letter the face lacks is found in another face by Qt, for the measure and the
// drawing alike, rather than shown as an empty box.
TEST(TScreenFont, LeavesLettersTheFaceLacksToQt) {
  EnsureApplication();
  const TScreenFont font = FontByCellHeight(kFace, 22);
  const QString text = "Да " + kBraille;
  QFont qt("Liberation Sans");
  qt.setBold(true);
  qt.setPixelSize(font.PixelSize());
  qt.setHintingPreference(QFont::PreferNoHinting);
  EXPECT_EQ(font.Advance(text), QFontMetrics(qt).horizontalAdvance(text));
  const QImage image = DrawnOn(Paper(), font, text, {10, 40});
  const int braille = 10 + font.Advance("Да ");
  EXPECT_GE(Inked(image.copy(braille, 0, 400 - braille, 80)).width(), 2);
}

// The picture's own painter state is honoured: where it moves, clips, or blends in ways
// the face does not, the text still lands as Qt would put it.
TEST(TScreenFont, HonoursThePaintersPlaceClipAndComposition) {
  EnsureApplication();
  const TScreenFont font = FontByCellHeight(kFace, 20);
  const QString text = "ЖЖЖЖЖЖ";
  const QImage plain = DrawnOn(Paper(), font, text, {30, 40});

  QImage moved = Paper();
  moved.fill(kPaper);
  QPainter painter(&moved);
  painter.setPen(QColor(kInk));
  painter.translate(20, 10);
  font.Draw(painter, {10, 30}, text);
  painter.end();
  EXPECT_EQ(moved, plain);

  QImage clipped = Paper();
  clipped.fill(kPaper);
  painter.begin(&clipped);
  painter.setPen(QColor(kInk));
  painter.setClipRect(40, 0, 20, 80);
  font.Draw(painter, {30, 40}, text);
  painter.end();
  QImage expected = Paper();
  expected.fill(kPaper);
  QPainter(&expected).drawImage(QPoint(40, 0), plain.copy(40, 0, 20, 80));
  EXPECT_EQ(clipped, expected);

  // On a transparent picture the ink's alpha is its coverage.
  QImage clear(400, 80, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  painter.begin(&clear);
  painter.setPen(QColor(kInk));
  font.Draw(painter, {30, 40}, text);
  painter.end();
  const std::vector<QPoint> solid = Solid(plain);
  ASSERT_FALSE(solid.empty());
  for (const QPoint& p : solid) ASSERT_EQ(clear.pixel(p), kInk) << p.x() << "," << p.y();
  EXPECT_EQ(qAlpha(clear.pixel(5, 5)), 0);
  // Where the ink is partial, its alpha is what it left of the paper.
  for (int x = 0; x < 400; ++x) {
    const QRgb ink = clear.pixel(x, 35);
    const QRgb onPaper = plain.pixel(x, 35);
    ASSERT_LE(std::abs(qAlpha(ink) - (255 - qRed(onPaper))), 1) << x;
  }

  // A translucent pen lays half its colour where a letter is inked through.
  QImage half = Paper();
  half.fill(kPaper);
  painter.begin(&half);
  painter.setPen(QColor(0, 0, 255, 128));
  font.Draw(painter, {30, 40}, text);
  painter.end();
  for (const QPoint& p : solid)
    ASSERT_EQ(half.pixel(p), qRgb(127, 127, 255)) << p.x() << "," << p.y();

  // A composition the face does not blend is left to Qt, which draws the same letters.
  QImage xored = Paper();
  xored.fill(kPaper);
  painter.begin(&xored);
  painter.setPen(QColor(kInk));
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  font.Draw(painter, {30, 40}, text);
  painter.end();
  EXPECT_LE(std::abs(Inked(xored).left() - Inked(plain).left()), 1);
}

}  // namespace
