// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/class/FinishedRunFile.h"

#include <algorithm>

#include "platform/OutsideFile.h"
#include "platform/ReplaceFile.h"

namespace {

// Hands one hexadecimal token from one process to another through a small file, with the same
// check on both sides: before the token is written and after it is read, so text of another shape
// is neither stored nor returned.
bool IsToken(const std::string& text) {
  return !text.empty() && text.size() <= kMaxTokenLength &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace

bool WriteFinishedToken(const std::filesystem::path& file, const std::string& token) {
  // A path ending in a slash has no file name, and the temporary made from it would be called just
  // "..tmp".
  if (!IsToken(token) || file.filename().empty()) return false;
  std::string error;
  const std::filesystem::path temporary =
      file.parent_path() / ("." + file.filename().string() + ".tmp");
  // Only the pupil may read it: the token still asks the server about the run.
  return WriteFileReplacing(file, temporary, token, 0600, &error);
}

std::string ReadFinishedToken(const std::filesystem::path& file) {
  const TFileRead read = ReadOutsideFile(file, kMaxTokenLength);
  if (!read.Ok() || !IsToken(read.Bytes)) return {};
  return read.Bytes;
}
