// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The entries of directories by their names folded as FoldCase folds them, each
// directory listed once, when first asked: for looking up many names of one kit. Owns
// the listings; does not notice entries made or removed after a directory is listed.
class TFolderIndex {
 public:
  // The first entry of the directory, in the order it lists them, whose name folds to
  // the same as part; empty when none does or the directory cannot be listed.
  std::filesystem::path Find(const std::filesystem::path& directory, const std::string& part);

 private:
  std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> folders_;
};

// Finds a file named in a kit (UTF-8 name) relative to a directory. Kits made on
// Windows carry upper-case names and backslashes: where no file has the exact name,
// each part of the name is matched without regard to case (Latin and Cyrillic), and
// a backslash separates parts like '/'. An absolute name is looked up as it stands
// first. Finds nothing for an empty name. With an index, each directory is listed once
// for all the names looked up through it.
TLookup FindKitFile(const std::filesystem::path& directory, std::string_view name,
                    TFolderIndex* index = nullptr);

// The same lower-casing the lookup uses, for comparing names (UTF-8 in and out).
std::string FoldCase(std::string_view utf8);
