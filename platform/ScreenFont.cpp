/*
 * Finds a font whose cell fits a given height, then measures and draws text with it.
 * FontByCellHeight opens the face from its file or falls back to Qt's matching, and keeps faces
 * and fitted sizes in two hashes. Advance and Draw turn text into glyph numbers through Glyphs and
 * leave the whole text to Qt if one is missing. BlendGlyphs writes into the picture's pixels
 * itself; it refuses unsuitable painters before changing a pixel, so Draw can still hand over to
 * Qt.
 */
#include "platform/ScreenFont.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include "platform/FontFace.h"
#include "platform/FontFile.h"

namespace {

// The face by Qt's font matching, for when its file cannot be opened by itself.
QFont MatchFace(const QString& face) {
  // The exact family wins, then the first installed fallback in list order, then a bold sans serif
  // of Qt's choice.
  if (QFontDatabase::hasFamily(face)) return QFont(face);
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

// Qt's match for a face FreeType opened: the same family and style, unhinted as well.
QFont QtFontOf(const TFontFace& face) {
  QFont font(QString::fromStdString(face.Family()));
  font.setStyleName(QString::fromStdString(face.Style()));
  font.setBold(face.Bold());
  font.setItalic(face.Italic());
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// x × a / 255, rounded, for bytes.
inline unsigned MulByte(unsigned x, unsigned a) {
  // Divides by 255 with shifts alone: 200 × 128 gives t = 25728, then (25728 + 100) >> 8 = 100.
  const unsigned t = x * a + 0x80;
  return (t + (t >> 8)) >> 8;
}

// The colour (its own channels, not premultiplied) at coverage a laid over the pixel:
// the colour times a, plus what a leaves of the pixel.
inline QRgb Over(QRgb pixel, QRgb colour, unsigned a) {
  // Opaque black at a = 64 over white leaves 191 in each colour channel, and alpha 64 + 191 = 255.
  const unsigned rest = 255 - a;
  return qRgba(MulByte(qRed(colour), a) + MulByte(qRed(pixel), rest),
               MulByte(qGreen(colour), a) + MulByte(qGreen(pixel), rest),
               MulByte(qBlue(colour), a) + MulByte(qBlue(pixel), rest),
               a + MulByte(qAlpha(pixel), rest));
}

// Faces opened once per name and sizes once per height, let go with the application.
QHash<QString, TScreenFont>* gFaces = nullptr;
QHash<QPair<QString, int>, TScreenFont>* gSized = nullptr;

// Runs as the application object goes; the null pointers make a later FontByCellHeight build both
// hashes again.
void ForgetFaces() {
  delete gSized;
  gSized = nullptr;
  delete gFaces;
  gFaces = nullptr;
}

}  // namespace

TScreenFont TScreenFont::WithPixelSize(int pixelSize) const {
  TScreenFont sized = *this;
  // At least 1, because Qt refuses smaller sizes and Advance and Draw take 0 to mean a font
  // without a size.
  sized.pixelSize_ = qMax(pixelSize, 1);
  sized.font_.setPixelSize(sized.pixelSize_);
  if (face_) {
    sized.ascent_ = face_->Ascent(sized.pixelSize_);
    sized.descent_ = face_->Descent(sized.pixelSize_);
  } else {
    const QFontMetrics metrics(sized.font_);
    sized.ascent_ = metrics.ascent();
    sized.descent_ = metrics.descent();
  }
  return sized;
}

// All or nothing: on false the list may hold only the first glyphs and must not be used.
bool TScreenFont::Glyphs(const QString& text, std::vector<unsigned>* glyphs) const {
  if (!face_) return false;
  glyphs->clear();
  glyphs->reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t letter = text[i].unicode();
    // A surrogate pair is one letter: D83D DE00 becomes U+1F600 and uses up two units. An unpaired
    // half is looked up as it stands.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      letter = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    const unsigned glyph = face_->GlyphIndex(letter);
    // Glyph 0 is the font's sign for a missing letter.
    if (glyph == 0) return false;
    glyphs->push_back(glyph);
  }
  return true;
}

int TScreenFont::Advance(const QString& text) const {
  if (pixelSize_ == 0 || text.isEmpty()) return 0;
  std::vector<unsigned> glyphs;
  if (!Glyphs(text, &glyphs)) return QFontMetrics(font_).horizontalAdvance(text);
  int width = 0;
  for (const unsigned glyph : glyphs) width += face_->Advance(pixelSize_, glyph);
  return width;
}

void TScreenFont::Draw(QPainter& painter, QPoint baseline, const QString& text) const {
  if (pixelSize_ == 0 || text.isEmpty()) return;
  std::vector<unsigned> glyphs;
  if (Glyphs(text, &glyphs) && BlendGlyphs(painter, baseline, glyphs)) return;
  // The caller's painter gets its own font back after Qt has drawn.
  const QFont before = painter.font();
  painter.setFont(font_);
  painter.drawText(baseline, text);
  painter.setFont(before);
}

bool TScreenFont::BlendGlyphs(QPainter& painter, QPoint baseline,
                              const std::vector<unsigned>& glyphs) const {
  // The picture painted on, also where a window's painting goes to its own picture.
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  // Only this check makes the cast to QImage below valid.
  if (!device || device->devType() != QInternal::Image) return false;
  QImage& image = *static_cast<QImage*>(device);
  const QTransform transform = painter.deviceTransform();
  // The loop below knows 32-bit pixels, whole-pixel shifts and plain source-over with a solid pen.
  // A shift of 10.5 pixels, a scaled painter or one with its own opacity goes to Qt.
  if ((image.format() != QImage::Format_RGB32 &&
       image.format() != QImage::Format_ARGB32_Premultiplied) ||
      image.devicePixelRatio() != 1.0 || transform.type() > QTransform::TxTranslate ||
      transform.dx() != qRound(transform.dx()) || transform.dy() != qRound(transform.dy()) ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.opacity() != 1.0 || painter.pen().style() == Qt::NoPen ||
      painter.pen().brush().style() != Qt::SolidPattern) {
    return false;
  }
  const QPoint shift(qRound(transform.dx()), qRound(transform.dy()));
  QRegion area(image.rect());
  if (!engine->systemClip().isEmpty()) area &= engine->systemClip();
  // The painter's clip is in its own coordinates and needs the shift; the system clip is already
  // in the picture's.
  if (painter.hasClipping()) area &= painter.clipRegion().translated(shift);
  const QRgb colour = painter.pen().color().rgba();
  const bool opaqueColour = qAlpha(colour) == 255;
  const bool keepOpaque = image.format() == QImage::Format_RGB32;

  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  QPoint pen = baseline + shift;
  for (const unsigned index : glyphs) {
    const TGlyph& glyph = face_->Rendered(pixelSize_, index);
    const QRect box(pen.x() + glyph.Left, pen.y() - glyph.Top, glyph.Width, glyph.Height);
    // Moved before the empty check, so that a space, which has no pixels, still takes its width.
    pen.rx() += glyph.Advance;
    if (box.isEmpty()) continue;
    // The rectangles of a region do not overlap, so no pixel of a glyph is blended twice.
    for (const QRect& part : area) {
      const QRect shown = part & box;
      for (int y = shown.top(); y <= shown.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
        // Rows count from the top of the box, not of the visible part: a glyph clipped by three
        // rows starts at its fourth.
        const std::uint8_t* in =
            glyph.Coverage.data() + static_cast<size_t>(y - box.top()) * glyph.Width;
        for (int x = shown.left(); x <= shown.right(); ++x) {
          const unsigned coverage = in[x - box.left()];
          // A half-transparent pen weakens the coverage: 128 at alpha 128 becomes 64.
          const unsigned a = opaqueColour ? coverage : MulByte(coverage, qAlpha(colour));
          if (a == 0) continue;
          // 255 is reached only with an opaque colour, whose premultiplied form is the colour
          // itself, so it can be stored as it is.
          QRgb blended = a == 255 ? colour : Over(out[x], colour, a);
          // Format_RGB32 wants its unused top byte kept at 0xFF.
          if (keepOpaque) blended |= 0xFF000000u;
          out[x] = blended;
        }
      }
    }
  }
  return true;
}

TScreenFont FontByCellHeight(const QString& face, int cellHeight) {
  if (!gFaces) {
    gFaces = new QHash<QString, TScreenFont>;
    gSized = new QHash<QPair<QString, int>, TScreenFont>;
    qAddPostRoutine(ForgetFaces);
  }
  const auto key = qMakePair(face, cellHeight);
  if (const auto it = gSized->constFind(key); it != gSized->constEnd()) return *it;

  auto opened = gFaces->find(face);
  if (opened == gFaces->end()) {
    TScreenFont font;
    const TFontFile file = FindFontFile(face.toStdString());
    if (!file.Path.empty()) font.face_ = TFontFace::Open(file.Path, file.Index);
    // An unopened file leaves face_ null, which sends all measuring and drawing of this face
    // through Qt.
    font.font_ = font.face_ ? QtFontOf(*font.face_) : MatchFace(face);
    opened = gFaces->insert(face, font);
  }

  // Cells grow with the size: the largest size that fits is found counting down.
  TScreenFont font = opened->WithPixelSize(cellHeight);
  // Stops at size 1 even if that cell is still too tall.
  while (font.PixelSize() > 1 && font.Cell() > cellHeight) {
    font = opened->WithPixelSize(font.PixelSize() - 1);
  }
  // Kept under the height asked for, not the size found, so the countdown runs once per face and
  // height.
  gSized->insert(key, font);
  return font;
}
