// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLookup.h"

#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lower-cases one code point: ASCII, Cyrillic А..Я and Ѐ..Џ.
char32_t FoldCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  // This row lies 0x50 below its lower-case letters, not 0x20: Ё, U+0401, becomes ё, U+0451.
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

std::vector<std::string> SplitParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : name) {
    if (c == '/' || c == '\\') {
      // Empty parts are dropped, so "a//b" gives "a" and "b", and a leading slash leaves no trace
      // here; FindKitFile picks the root itself.
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

bool Exists(const fs::path& path) {
  // The error_code overload does not throw: a path that cannot be examined counts as absent.
  std::error_code error;
  return fs::exists(path, error);
}

// The names of a directory's entries by their folded names, the first of each kept.
std::unordered_map<std::string, std::string> ListFolded(const fs::path& directory) {
  std::unordered_map<std::string, std::string> names;
  std::error_code error;
  fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, error);
  if (error) return names;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    names.emplace(FoldCase(name), std::move(name));
  }
  return names;
}

fs::path FindIn(const fs::path& directory,
                const std::unordered_map<std::string, std::string>& names,
                const std::string& part) {
  const auto found = names.find(FoldCase(part));
  return found == names.end() ? fs::path() : directory / found->second;
}

// The entry of a directory whose name equals part but for case; empty if none.
fs::path FindPartNoCase(const fs::path& directory, const std::string& part, TFolderIndex* index) {
  // A directory iterator skips these two entries, so no listing could ever match them.
  if (part == "." || part == "..") return directory / part;
  if (index) return index->Find(directory, part);
  return FindIn(directory, ListFolded(directory), part);
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // Only two-byte sequences hold letters that fold here; copy everything else.
    if ((b0 & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      // Р, bytes D0 A0, is U+0420 and folds to U+0440, bytes D1 80: the lead byte can change, so
      // both are rebuilt. Folding never leaves the two-byte range, so the length stays the same.
      const char32_t c = FoldCodePoint(((b0 & 0x1F) << 6) | (b1 & 0x3F));
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      i += 2;
    } else {
      // Bytes from 0x80 up match no range in FoldCodePoint, so longer sequences pass through byte
      // by byte.
      out.push_back(static_cast<char>(FoldCodePoint(b0)));
      ++i;
    }
  }
  return out;
}

fs::path TFolderIndex::Find(const fs::path& directory, const std::string& part) {
  auto folder = folders_.find(directory);
  // A directory that cannot be listed is kept too, as an empty listing, so later lookups in it
  // find nothing without listing it again.
  if (folder == folders_.end()) folder = folders_.emplace(directory, ListFolded(directory)).first;
  return FindIn(directory, folder->second, part);
}

TLookup FindKitFile(const fs::path& directory, std::string_view name, TFolderIndex* index) {
  if (name.empty()) return {};
  const fs::path asWritten = fs::path(std::string(name)).is_absolute()
                                 ? fs::path(std::string(name))
                                 : directory / std::string(name);
  if (Exists(asWritten)) return {asWritten, TLookupMatch::Exact};

  fs::path current = (name.front() == '/' || name.front() == '\\') ? fs::path("/") : directory;
  for (const std::string& part : SplitParts(name)) {
    const fs::path exact = current / part;
    if (Exists(exact)) {
      current = exact;
      continue;
    }
    // For "PIC\CAR.BMP" with pic/Car.bmp on disk, the first round turns current into pic and the
    // second into pic/Car.bmp. A part that exists as spelled never reaches the index.
    current = FindPartNoCase(current, part, index);
    if (current.empty()) return {};
  }
  return {current, TLookupMatch::OtherCase};
}
