/*
 * Opens font faces through FreeType and gives out whole-pixel metrics and 8-bit coverage bitmaps
 * of their glyphs. A caller gets a face from Open, turns a letter into a glyph number with
 * GlyphIndex, then asks Advance or Rendered for that number at a pixel size. Both keep their
 * results in one table by size and glyph, failures included, so a repeated request is answered
 * from there. They also share the size set on the FreeType face, which UseSize tracks.
 */
#include "platform/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cstring>
#include <map>
#include <utility>

namespace {

// FreeType's library and the faces it opened, for the life of the program: the fonts of
// the screens are made once and drawn until the program ends.
FT_Library Library() {
  // A failed start is remembered as null, so Open then returns nullptr every time and FreeType is
  // not started again.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>>& OpenFaces() {
  // Never deleted, so no face is closed at exit and pointers from Open stay good even while other
  // static objects are destroyed.
  static auto* faces = new std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>>;
  return *faces;
}

// OS/2's flag that the typographic ascender and descender are the ones to use.
constexpr unsigned kUseTypoMetrics = 1u << 7;

// Font units at a pixel size, rounded to whole pixels as Qt rounds them: scaled by
// FreeType's own fixed-point factor to 1/64 pixel first, halves rounded up.
int Rounded(long units, int pixelSize, int unitsPerEm) {
  const FT_Long scale = FT_DivFix(static_cast<FT_Long>(pixelSize) * 64, unitsPerEm);
  const FT_Long scaled = FT_MulFix(units, scale);  // 1/64 pixel
  // 1854 units at 16 pixels and 2048 units per em scale to 927, just under 14.5 pixels, and give
  // (927 + 32) / 64 = 14. Division truncates toward zero, so negatives add 31: -32 gives 0, the
  // half rounded up.
  return static_cast<int>(scaled >= 0 ? (scaled + 32) / 64 : -((-scaled + 31) / 64));
}

}  // namespace

TFontFace* TFontFace::Open(const std::string& path, int index) {
  auto& faces = OpenFaces();
  const auto key = std::make_pair(path, index);
  if (const auto it = faces.find(key); it != faces.end()) return it->second.get();
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* opened = new TFontFace(face);
  faces.emplace(key, std::unique_ptr<TFontFace>(opened));
  return opened;
}

TFontFace::TFontFace(void* face) : face_(face) {
  auto* ft = static_cast<FT_Face>(face);
  family_ = ft->family_name ? ft->family_name : "";
  style_ = ft->style_name ? ft->style_name : "";
  bold_ = ft->style_flags & FT_STYLE_FLAG_BOLD;
  italic_ = ft->style_flags & FT_STYLE_FLAG_ITALIC;
  unitsPerEm_ = ft->units_per_EM;
  ascender_ = ft->ascender;
  descender_ = ft->descender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (os2 && os2->version != 0xFFFF && (os2->fsSelection & kUseTypoMetrics)) {
    ascender_ = os2->sTypoAscender;
    descender_ = os2->sTypoDescender;
  }
}

TFontFace::~TFontFace() { FT_Done_Face(static_cast<FT_Face>(face_)); }

int TFontFace::Ascent(int pixelSize) const { return Rounded(ascender_, pixelSize, unitsPerEm_); }

int TFontFace::Descent(int pixelSize) const { return Rounded(-descender_, pixelSize, unitsPerEm_); }

unsigned TFontFace::GlyphIndex(char32_t letter) const {
  return FT_Get_Char_Index(static_cast<FT_Face>(face_), letter);
}

bool TFontFace::UseSize(int pixelSize) {
  if (pixelSize == activeSize_) return true;
  if (FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    // Zero marks the size as unknown, so the next call sets it again instead of relying on the old
    // one.
    activeSize_ = 0;
    return false;
  }
  activeSize_ = pixelSize;
  return true;
}

TFontFace::TSized& TFontFace::Entry(int pixelSize, unsigned glyph) {
  return glyphs_[(static_cast<std::uint64_t>(pixelSize) << 32) | glyph];
}

int TFontFace::Advance(int pixelSize, unsigned glyph) {
  TSized& entry = Entry(pixelSize, glyph);
  if (entry.Advance >= 0) return entry.Advance;
  FT_Fixed advance = 0;  // 16.16 pixels
  if (!UseSize(pixelSize) ||
      FT_Get_Advance(static_cast<FT_Face>(face_), glyph, FT_LOAD_NO_HINTING, &advance) != 0) {
    advance = 0;
  }
  entry.Advance = static_cast<int>((advance + 0x8000) >> 16);
  return entry.Advance;
}

const TGlyph& TFontFace::Rendered(int pixelSize, unsigned glyph) {
  const int advance = Advance(pixelSize, glyph);
  TSized& entry = Entry(pixelSize, glyph);
  if (entry.Glyph) return *entry.Glyph;
  // Stored before rendering, so a glyph that fails stays cached as a blank one that still has its
  // advance.
  entry.Glyph = std::make_unique<TGlyph>();
  TGlyph& rendered = *entry.Glyph;
  rendered.Advance = advance;
  auto* face = static_cast<FT_Face>(face_);
  if (!UseSize(pixelSize) || FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) {
    return rendered;
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  // The copy below needs one byte per pixel on a 0 to 255 scale; other bitmaps stay blank.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return rendered;
  rendered.Left = face->glyph->bitmap_left;
  rendered.Top = face->glyph->bitmap_top;
  rendered.Width = static_cast<int>(bitmap.width);
  rendered.Height = static_cast<int>(bitmap.rows);
  rendered.Coverage.resize(static_cast<size_t>(rendered.Width) * rendered.Height);
  for (int y = 0; y < rendered.Height; ++y) {
    // A negative pitch means the rows are stored bottom up from the buffer's start.
    const unsigned char* row =
        bitmap.pitch >= 0
            ? bitmap.buffer + static_cast<long>(y) * bitmap.pitch
            : bitmap.buffer + static_cast<long>(rendered.Height - 1 - y) * -bitmap.pitch;
    // The next load overwrites FreeType's bitmap, hence the copy. The pitch can be wider than the
    // row; taking only Width bytes leaves out the padding.
    std::memcpy(rendered.Coverage.data() + static_cast<size_t>(y) * rendered.Width, row,
                static_cast<size_t>(rendered.Width));
  }
  return rendered;
}
