#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <vector>

class QImage;
class QPainter;
class TFontFace;

// A face at one pixel size, measured and drawn without Qt's font system, whose first
// use costs a pupil more time at start-up than the whole screen's text: the face's file
// is opened once by FreeType, and its letters are set one after another at whole-pixel
// advances, unhinted, as the old platform set them (no kerning, no shaping), straight
// into the picture painted on. A text with a letter the face lacks, or painted on
// anything but a picture of 32-bit pixels without scaling, is measured and drawn by
// Qt's font matching instead, which finds such letters in other faces. A default-made
// font has no face: it draws nothing.
class TScreenFont {
 public:
  TScreenFont() = default;

  int PixelSize() const { return pixelSize_; }
  // The character cell: ascent plus descent, each rounded, without leading.
  int Cell() const { return ascent_ + descent_; }
  int Ascent() const { return ascent_; }

  // The same face at another pixel size (at least 1).
  TScreenFont WithPixelSize(int pixelSize) const;

  // The text's advance width in pixels.
  int Advance(const QString& text) const;
  // Draws the text with its base line starting at the point, in the painter's pen.
  void Draw(QPainter& painter, QPoint baseline, const QString& text) const;

 private:
  friend TScreenFont FontByCellHeight(const QString& face, int cellHeight);

  // The face's glyphs for the text; false when the face lacks a letter of it.
  bool Glyphs(const QString& text, std::vector<unsigned>* glyphs) const;
  // Blends the glyphs into the picture the painter paints on; false when the painter
  // needs Qt to draw (another device, a scaling, a composition, a patterned pen).
  bool BlendGlyphs(QPainter& painter, QPoint baseline, const std::vector<unsigned>& glyphs) const;

  TFontFace* face_ = nullptr;  // the face itself; none when its file could not be opened
  QFont font_;                 // the same face by Qt's font matching, with fallbacks
  int pixelSize_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
};

// The font of the old creation arguments: the face at the largest pixel size whose
// character cell (ascent plus descent) is not above cellHeight (pixel size 1 when none
// fits). A face the machine lacks is replaced by a bold sans-serif face with Cyrillic
// letters. Looked up once per face and height.
TScreenFont FontByCellHeight(const QString& face, int cellHeight);

// The character cell of a font: its ascent plus its descent, without leading.
inline int CellHeight(const TScreenFont& font) { return font.Cell(); }
