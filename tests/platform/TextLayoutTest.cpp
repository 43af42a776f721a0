// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <vector>

#include "platform/TextLayout.h"
#include "tests/platform/TestApplication.h"

namespace {

constexpr char kFace[] = "Arbat-Bold";
constexpr QRgb kPaper = qRgb(255, 255, 255);

int Advance(const QFont& font, const QString& text) { return TextWidth(font, text); }

QImage Paper(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kPaper);
  return image;
}

// The image with the text drawn on it in black.
QImage Drawn(QImage image, const QFont& font, const QString& text, const QRect& rect,
             unsigned flags) {
  QPainter painter(&image);
  painter.setPen(Qt::black);
  DrawText(painter, font, text, rect, flags);
  return image;
}

// The rows of an image that hold anything but paper.
std::vector<int> InkedRows(const QImage& image) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != kPaper) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST(FontByCellHeight, GivesTheScreensTheirCellsExactly) {
  EnsureApplication();
  for (const int cell : {20, 22, 26, 32}) {
    EXPECT_EQ(CellHeight(FontByCellHeight(kFace, cell)), cell) << cell;
  }
  for (int cell = 6; cell <= 60; ++cell) {
    EXPECT_LE(CellHeight(FontByCellHeight(kFace, cell)), cell) << cell;
  }
}

// The size is the largest whose cell fits, measured on the font itself, whatever order
// the heights are asked for in.
TEST(FontByCellHeight, TakesTheLargestSizeThatFits) {
  EnsureApplication();
  for (const int cell : {60, 7, 33, 32, 12, 45, 21, 1, 2}) {
    const QFont font = FontByCellHeight(kFace, cell);
    QFont larger = font;
    larger.setPixelSize(font.pixelSize() + 1);
    EXPECT_TRUE(font.pixelSize() == 1 || CellHeight(font) <= cell) << cell;
    EXPECT_TRUE(font.pixelSize() == qMax(cell, 1) || CellHeight(larger) > cell) << cell;
  }
}

// Letters are set at whole-pixel advances, without kerning, whatever the display's
// font settings: a text is as wide as its letters, which is what the checker's quick
// bounds and the line breaking rely on.
TEST(FontByCellHeight, SetsLettersAtWholePixelAdvancesWithoutKerning) {
  EnsureApplication();
  for (const int cell : {20, 22, 26, 32}) {
    const QFont font = FontByCellHeight(kFace, cell);
    EXPECT_FALSE(font.kerning()) << cell;
    EXPECT_EQ(font.hintingPreference(), QFont::PreferFullHinting) << cell;
    for (const QString text : {"AV", "Ту", "Вопрос Вопрос", "L'été", "Правильных ответов: 12"}) {
      int letters = 0;
      for (const QChar c : text) letters += Advance(font, QString(c));
      EXPECT_EQ(Advance(font, text), letters) << text.toStdString() << ", cell " << cell;
    }
    EXPECT_EQ(Advance(font, ""), 0);
  }
}

// Texts, widths and cell heights against the lines, their tops and the measured height.
TEST(LayOutText, BreaksAtSpacesAndLineEndsOneCellApart) {
  EnsureApplication();
  const struct {
    const char* Name;
    QString Text;
    QString WidthOf;  // the width is the advance of this text ...
    int Extra;        // ... plus this
    unsigned Flags;
    std::vector<QString> Lines;
  } cases[] = {
      {"empty text is one empty line", "", "", 100, kDtWordBreak, {""}},
      {"short text", "Один", "", 1000, kDtWordBreak, {"Один"}},
      {"a line that fits exactly", "aaa bbb ccc", "aaa bbb ccc", 0, kDtWordBreak, {"aaa bbb ccc"}},
      {"break before the word that would pass the width",
       "aaa bbb ccc",
       "aaa bbb",
       0,
       kDtWordBreak,
       {"aaa bbb", "ccc"}},
      {"one pixel less", "aaa bbb ccc", "aaa bbb", -1, kDtWordBreak, {"aaa", "bbb", "ccc"}},
      {"a word wider than the box stands alone",
       "короткое оченьдлинноеслово конец",
       "короткое",
       0,
       kDtWordBreak,
       {"короткое", "оченьдлинноеслово", "конец"}},
      {"no break inside a hyphenated word",
       "северо-западный",
       "северо-",
       0,
       kDtWordBreak,
       {"северо-западный"}},
      {"spaces at a break belong to no line", "aaa    bbb", "aaa", 0, kDtWordBreak, {"aaa", "bbb"}},
      {"leading spaces stay", "  aaa", "", 1000, kDtWordBreak, {"  aaa"}},
      {"CR LF, LF and CR end lines",
       "aaa\r\nbbb\nccc\rddd",
       "",
       1000,
       kDtWordBreak,
       {"aaa", "bbb", "ccc", "ddd"}},
      {"an empty line between line ends", "aaa\n\nbbb", "", 1000, kDtWordBreak, {"aaa", "", "bbb"}},
      {"a closing line end adds no line", "aaa\r\n", "", 1000, kDtWordBreak, {"aaa"}},
      {"the text ends at a NUL",
       QString::fromUtf8("aaa bbb\0ccc", 11),
       "",
       1000,
       kDtWordBreak,
       {"aaa bbb"}},
      {"without word breaks only line ends break", "aaa bbb\nccc", "", 1, 0, {"aaa bbb", "ccc"}},
      {"single line shows line ends as spaces",
       "aaa\r\nbbb ccc",
       "",
       1,
       kDtSingleLine,
       {"aaa  bbb ccc"}},
  };
  for (const int cell : {20, 22, 32}) {
    const QFont font = FontByCellHeight(kFace, cell);
    for (const auto& c : cases) {
      const int width = Advance(font, c.WidthOf) + c.Extra;
      const TTextBlock block = LayOutText(c.Text, width, font, c.Flags);
      std::vector<QString> lines;
      for (size_t i = 0; i < block.Lines.size(); ++i) {
        lines.push_back(block.Lines[i].Text);
        EXPECT_EQ(block.Lines[i].Top, static_cast<int>(i) * cell) << c.Name << ", line " << i;
      }
      EXPECT_EQ(lines, c.Lines) << c.Name << ", cell " << cell;
      EXPECT_EQ(block.Cell, cell) << c.Name;
      EXPECT_EQ(block.Height, static_cast<int>(c.Lines.size()) * cell) << c.Name;
    }
  }
}

TEST(DrawText, MeasuresWithoutDrawingWhatItDraws) {
  EnsureApplication();
  const QFont font = FontByCellHeight(kFace, 20);
  const QImage paper = Paper({300, 200});
  const QString text = "aaa bbb ccc ddd";
  const QRect box(10, 10, Advance(font, "aaa bbb"), 5);
  QImage image = paper;
  QPainter painter(&image);
  EXPECT_EQ(DrawText(painter, font, text, box, kDtCalcRect | kDtWordBreak), 40);
  EXPECT_EQ(DrawText(painter, font, "", box, kDtCalcRect | kDtWordBreak), 20);
  painter.end();
  EXPECT_EQ(image, paper);
}

TEST(DrawText, LinesLieOneCellApartAndAreClippedToTheBox) {
  EnsureApplication();
  for (const int cell : {20, 22}) {
    const QFont font = FontByCellHeight(kFace, cell);
    const int top = 7;
    // Four equal lines, three broken at spaces, in a box that holds three and a half.
    const QRect box(5, top, Advance(font, "НННН") + 5, cell * 7 / 2);
    const QImage image = Drawn(Paper({420, 200}), font, "НННН НННН НННН\nНННН", box, kDtWordBreak);
    const QImage first = image.copy(0, top, 420, cell);
    ASSERT_FALSE(InkedRows(first).empty()) << cell;
    // The letters sit on the base line, the font's ascent below the line's top.
    EXPECT_EQ(InkedRows(first).back(), QFontMetrics(font).ascent() - 1) << cell;
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(image.copy(5, top + i * cell, 400, cell), first.copy(5, 0, 400, cell))
          << cell << ", line " << i;
    }
    // The fourth line shows only down to the box's bottom, nothing below it.
    const int bottom = box.top() + box.height();
    EXPECT_EQ(image.copy(5, top + 3 * cell, 400, bottom - top - 3 * cell),
              first.copy(5, 0, 400, bottom - top - 3 * cell))
        << cell;
    EXPECT_TRUE(InkedRows(image.copy(0, bottom, 420, 200 - bottom)).empty()) << cell;
    EXPECT_TRUE(InkedRows(image.copy(0, 0, 420, top)).empty()) << cell;
  }
}

// Centring divides with truncation toward zero, also when the text is larger than the
// box; the part outside the box is clipped.
TEST(DrawText, CentresASingleLineWithTruncatingDivision) {
  EnsureApplication();
  const QFont font = FontByCellHeight(kFace, 20);
  const QString text = "Ошибок: 7";
  const int width = Advance(font, text);
  const QImage paper = Paper({400, 120});
  const struct {
    const char* Name;
    QRect Box;
    unsigned Flags;
    QPoint Corner;  // where the line's cell lands
  } cases[] = {
      {"vertically, 5 to spare", QRect(10, 30, 300, 25), kDtSingleLine | kDtVCenter, {10, 32}},
      {"vertically, 5 short", QRect(10, 30, 300, 15), kDtSingleLine | kDtVCenter, {10, 28}},
      {"vertical centring needs a single line", QRect(10, 30, 300, 25), kDtVCenter, {10, 30}},
      {"single line stays at the top", QRect(10, 30, 300, 50), kDtSingleLine, {10, 30}},
      {"horizontally, odd room", QRect(10, 30, width + 7, 20), kDtSingleLine | kDtCenter, {13, 30}},
      {"horizontally, 7 short", QRect(10, 30, width - 7, 20), kDtSingleLine | kDtCenter, {7, 30}},
  };
  for (const auto& c : cases) {
    const QImage image = Drawn(paper, font, text, c.Box, c.Flags);
    // The same line drawn from its expected corner in a box that holds it whole.
    const QImage expected =
        Drawn(paper, font, text, QRect(c.Corner, QSize(width + 1, 20)), kDtSingleLine);
    // Outside the box there is paper; inside it, the expected line.
    QImage clipped = paper;
    QPainter(&clipped).drawImage(c.Box.topLeft(), expected.copy(c.Box));
    EXPECT_EQ(image, clipped) << c.Name;
    EXPECT_FALSE(InkedRows(image).empty()) << c.Name;
  }
}

}  // namespace
