// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/FindRunner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Probes the launcher's own directory, then the PATH entries from left to right, and the first hit
// wins. A candidate must be a regular file, links followed, since a directory can pass the X_OK
// test too.
bool IsExecutableFile(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

fs::path FindRunner(const fs::path& launcherDirectory, std::string_view pathVariable,
                    std::string_view name) {
  if (launcherDirectory.is_absolute()) {
    const fs::path beside = launcherDirectory / name;
    if (IsExecutableFile(beside)) return beside;
  }
  while (!pathVariable.empty()) {
    const size_t colon = pathVariable.find(':');
    const fs::path directory(pathVariable.substr(0, colon));
    // The last entry has no colon: npos + 1 would wrap to 0 and repeat it forever.
    pathVariable =
        colon == std::string_view::npos ? std::string_view() : pathVariable.substr(colon + 1);
    if (!directory.is_absolute()) continue;
    const fs::path candidate = directory / name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}
