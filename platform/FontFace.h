#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One glyph of a face at one pixel size, as FreeType renders it without hinting.
struct TGlyph {
  int Advance = 0;  // whole pixels the pen moves on
  int Left = 0;     // the bitmap's left column, right of the pen
  int Top = 0;      // the bitmap's top row, above the base line
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Coverage;  // Height rows of Width bytes, 0 clear to 255 inked
};

// A font file's face opened by FreeType, read from the file as its tables are needed,
// with the glyphs it has measured and rendered, per pixel size. For the one thread that
// draws; faces stay open until the program ends.
class TFontFace {
 public:
  // The face, opened once per file and face number; nullptr when FreeType cannot open
  // it as a scalable face.
  static TFontFace* Open(const std::string& path, int index);

  const std::string& Family() const { return family_; }
  const std::string& Style() const { return style_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }

  // The face's ascent and descent at a pixel size, each rounded to whole pixels: from
  // the typographic metrics where the face asks for them, else from its horizontal
  // header.
  int Ascent(int pixelSize) const;
  int Descent(int pixelSize) const;

  // The face's glyph for a letter; 0 when the face lacks it.
  unsigned GlyphIndex(char32_t letter) const;
  // The glyph's advance at a pixel size, in whole pixels.
  int Advance(int pixelSize, unsigned glyph);
  // The glyph rendered at a pixel size (a blank one when FreeType cannot render it).
  const TGlyph& Rendered(int pixelSize, unsigned glyph);

  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

 private:
  struct TSized {
    int Advance = -1;  // -1 until measured
    std::unique_ptr<TGlyph> Glyph;
  };

  explicit TFontFace(void* face);
  bool UseSize(int pixelSize);
  TSized& Entry(int pixelSize, unsigned glyph);

  void* face_;  // FT_Face, kept out of this header
  std::string family_;
  std::string style_;
  bool bold_ = false;
  bool italic_ = false;
  int ascender_ = 0;  // font units
  int descender_ = 0;
  int unitsPerEm_ = 1;
  int activeSize_ = 0;
  std::unordered_map<std::uint64_t, TSized> glyphs_;  // by pixel size and glyph
};
