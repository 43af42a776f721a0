// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/quizcheck/Finding.h"

// A bank the catalogue names and the launcher would find.
struct TCatalogueBank {
  std::string File;            // as found, relative to the kit directory
  std::filesystem::path Path;  // where it lies
  int CatalogueLine = 0;       // the catalogue line that first names it
};

// What checking the catalogue gives besides findings.
struct TCatalogueCheck {
  std::string File;             // the catalogue's name as found (or as looked for)
  std::vector<TCatalogueBank> Banks;  // each bank once, in catalogue order
};

// Finds and reads the catalogue of a kit directory as the launcher does and appends
// what the author should know: a catalogue it cannot open, line ends it will not see,
// titles without banks, banks it cannot find or finds only in another case, repeated
// titles, and a note of the test count and the encoding.
TCatalogueCheck CheckCatalogue(const std::filesystem::path& directory,
                               std::vector<TFinding>* findings);
