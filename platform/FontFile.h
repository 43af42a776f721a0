#pragma once

#include <string>

// Where a font face's file is, asked of the machine's font configuration without
// building Qt's list of every font: the runner's texts need one face only.
struct TFontFile {
  std::string Path;  // empty when the machine has no font at all
  int Index = 0;     // the face's number within the file (font collections)
};

// Bold sans-serif faces with Cyrillic letters that Debian ships, best first: what
// replaces a face the machine lacks.
inline constexpr const char* kFallbackFaces[] = {"Liberation Sans", "DejaVu Sans", "FreeSans"};

// The file of the face: a regular upright style of the family when the machine has it,
// else a bold sans-serif face with Cyrillic letters (Liberation Sans, DejaVu Sans,
// FreeSans, then whatever the configuration offers for bold sans-serif Russian text).
TFontFile FindFontFile(const std::string& face);
