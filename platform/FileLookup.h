#pragma once

#include <filesystem>
#include <string_view>

// How a kit file name was found.
enum class TLookupMatch {
  None,       // no such file
  Exact,      // the name as written
  OtherCase,  // only with letters of another case, or with backslashes read as '/'
};

struct TLookup {
  std::filesystem::path Path;  // empty when nothing was found
  TLookupMatch Match = TLookupMatch::None;
};

// Finds a file named in a kit (UTF-8 name) relative to a directory. Kits made on
// Windows carry upper-case names and backslashes: where no file has the exact name,
// each part of the name is matched without regard to case (Latin and Cyrillic), and
// a backslash separates parts like '/'. An absolute name is looked up as it stands
// first. Finds nothing for an empty name.
TLookup FindKitFile(const std::filesystem::path& directory, std::string_view name);

// The same lower-casing the lookup uses, for comparing names (UTF-8 in and out).
std::string FoldCase(std::string_view utf8);
