// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_catalogue: any bytes as "TESTINFO.DAT". Besides crashes, leaks and undefined
// behaviour it stops at a broken promise of the reader: titles and file names pair
// up, each entry is one trimmed, non-blank line of at most kMaxCatalogueLine bytes,
// the same bytes always give the same lists, and the launcher can show every title.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "kit/catalogue/Catalogue.h"
#include "platform/TextEncoding.h"

namespace {

// The catalogue's lines read the plain way: CR (with an LF after it) ends a line,
// a Ctrl-Z ends the data, a leading byte-order mark is dropped.
std::vector<std::string> PlainEntries(std::string_view bytes) {
  std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  std::vector<std::string> entries;
  std::string line;
  const auto keep = [&] {
    const std::string text = TrimLine(line.substr(0, kMaxCatalogueLine));
    if (!text.empty()) entries.push_back(text);
    line.clear();
  };
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r') {
      line.push_back(data[i]);
      continue;
    }
    keep();
    if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
  }
  keep();
  return entries;
}

bool SameLists(const TCatalogue& a, const TCatalogue& b) {
  return a.Titles == b.Titles && a.FileNames == b.FileNames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TCatalogueTrace trace;
  const TCatalogue catalogue = ReadCatalogue(bytes, &trace);

  const size_t titles = catalogue.Titles.size();
  const size_t names = catalogue.FileNames.size();
  Require(titles == names || titles == names + 1, "titles and file names pair up");
  Require(trace.Lines.size() == titles + names, "one traced line per entry");
  std::vector<std::string> entries;
  for (size_t i = 0; i < titles; ++i) {
    entries.push_back(catalogue.Titles[i]);
    if (i < names) entries.push_back(catalogue.FileNames[i]);
  }
  Require(entries == PlainEntries(bytes), "the lists are the catalogue's lines in order");

  const TTextEncoding encoding = DetectTextEncoding(bytes);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    Require(!e.empty() && e.size() <= kMaxCatalogueLine, "entry length");
    Require(TrimLine(e) == e, "entry trimmed");
    Require(e.find('\r') == std::string::npos && e.find('\x1A') == std::string::npos,
            "no line end or Ctrl-Z inside an entry");
    Require(trace.Lines[i].IsTitle == (i % 2 == 0), "titles and file names alternate");
    Require(i == 0 || trace.Lines[i].Number > trace.Lines[i - 1].Number, "lines in file order");
    Require(IsValidUtf8(DecodeText(e, encoding)), "entry shows");
  }
  Require(SameLists(ReadCatalogue(bytes), catalogue), "the same bytes give the same lists");
  return 0;
}
