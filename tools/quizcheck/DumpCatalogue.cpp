// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/DumpCatalogue.h"

#include <string>
#include <vector>

#include "kit/catalogue/Catalogue.h"
#include "platform/TextEncoding.h"
#include "tools/quizcheck/JsonText.h"

namespace {

// Turns a catalogue file into one JSON object: DumpCatalogue reads the file, and DumpList writes
// its titles and then its file names as arrays.
void DumpList(const std::vector<std::string>& texts, TTextEncoding encoding, std::ostream& out) {
  out << "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    out << (i ? ", " : "") << JsonString(DecodeText(texts[i], encoding));
  }
  out << "]";
}

}  // namespace

void DumpCatalogue(std::string_view fileBytes, std::ostream& out) {
  // Detected once from the whole file, because the catalogue's texts are still undecoded bytes
  // when DumpList gets them.
  const TTextEncoding encoding = DetectTextEncoding(fileBytes);
  const TCatalogue catalogue = ReadCatalogue(fileBytes);
  out << "{\"titles\": ";
  DumpList(catalogue.Titles, encoding, out);
  out << ", \"files\": ";
  DumpList(catalogue.FileNames, encoding, out);
  out << "}\n";
}
