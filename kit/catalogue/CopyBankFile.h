// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/OutsideFile.h"

// Where the kernel cannot copy a file by itself (pipes, some file systems), the
// copy goes through a buffer of this many bytes.
constexpr size_t kCopyBufferSize = 8192;

enum class TCopyResult {
  Copied,
  CannotOpenSource,  // missing, a directory or device, or no access; the destination is untouched
  CannotWrite,       // a read or write failed, or the destination could not be replaced
};

// Replaces destination by a byte-for-byte copy of source. The copy is written to a
// new file in the destination's directory and renamed over it, so the destination
// is at all times whole and old, or whole and new, never partial; on a failure the
// temporary file is removed and the destination is left as it was. Where the directory
// refuses a new file (a kit the pupil may not change, with a tests.dat the pupil may
// write) the destination is overwritten in place instead; a failure there leaves it
// empty, never partial. The source must be a regular file (else CannotOpenSource).
TCopyResult CopyBankFile(const std::filesystem::path& source,
                         const std::filesystem::path& destination);

// The same from a file already opened for reading; it is read from where it stands to
// its end, in the kernel where it can be, else through a buffer.
TCopyResult CopyBankFile(const TOpenedFile& source, const std::filesystem::path& destination);

// Temporary copies of this process's naming (".tests.dat.<pid>.<n>.tmp" beside
// tests.dat) that a launcher killed while copying left behind: those whose process is
// gone and that nothing has written to for kStaleCopyAge. A copy in progress in
// another process, here or on another machine sharing the directory, is never stale.
constexpr int kStaleCopyAgeSeconds = 60;
std::vector<std::filesystem::path> FindStaleCopies(const std::filesystem::path& directory,
                                                   std::string_view destinationName);

// Removes the stale copies FindStaleCopies finds; returns how many went.
int RemoveStaleCopies(const std::filesystem::path& directory, std::string_view destinationName);
