#include "platform/FontFile.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace {

// A family listed in the font configuration's cache, at the weight asked for, upright.
// Of several files the one nearest the weight wins. Listing reads the cache only: no
// substitution rules are run, which is what makes it cheap.
TFontFile ListedFace(const char* family, int weight) {
  TFontFile found;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  if (!pattern || !objects) {
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return found;
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  int bestDistance = 0;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    int index = 0, fontWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
    FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &fontWeight);
    FcPatternGetInteger(fonts->fonts[i], FC_SLANT, 0, &slant);
    if (slant != FC_SLANT_ROMAN) continue;
    const int distance = std::abs(fontWeight - weight);
    if (found.Path.empty() || distance < bestDistance) {
      found = {reinterpret_cast<const char*>(file), index};
      bestDistance = distance;
    }
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// What the configuration's own rules choose for bold sans-serif Russian text.
TFontFile MatchedFace() {
  TFontFile found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:bold:lang=ru"));
  if (!pattern) return found;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      found.Path = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(match, FC_INDEX, 0, &found.Index);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

TFontFile FindFontFile(const std::string& face) {
  if (!face.empty()) {
    if (TFontFile file = ListedFace(face.c_str(), FC_WEIGHT_REGULAR); !file.Path.empty()) {
      return file;
    }
  }
  for (const char* fallback : kFallbackFaces) {
    if (TFontFile file = ListedFace(fallback, FC_WEIGHT_BOLD); !file.Path.empty()) return file;
  }
  return MatchedFace();
}
