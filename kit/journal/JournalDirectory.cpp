// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/JournalDirectory.h"

#include "platform/FileLookup.h"

namespace fs = std::filesystem;

namespace {

// Tries the places for a journal directory in order of precedence, the environment's value, the
// exact name in the kit, then the name in another letter case, and returns the first that is a
// directory, made absolute where the system allows it.
fs::path Absolute(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute;
}

}  // namespace

fs::path FindJournalDirectory(const fs::path& kitDirectory, const char* environmentValue) {
  std::error_code error;
  if (environmentValue && *environmentValue && fs::is_directory(environmentValue, error)) {
    return Absolute(environmentValue);
  }
  const fs::path exact = kitDirectory / kResultsDirectoryName;
  if (fs::is_directory(exact, error)) return Absolute(exact);
  // Kits copied from Windows may carry "Results" or "RESULTS".
  fs::directory_iterator entries(kitDirectory, error);
  if (error) return {};
  for (const fs::directory_entry& entry : entries) {
    if (FoldCase(entry.path().filename().string()) != kResultsDirectoryName) continue;
    // A plain file of that name does not end the search, as a directory spelt in another case may
    // still follow.
    if (fs::is_directory(entry.path(), error)) return Absolute(entry.path());
  }
  return {};
}
