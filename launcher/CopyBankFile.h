#pragma once

#include <filesystem>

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
// is at all times absent, whole and old, or whole and new, never partial. On any
// failure the temporary file is removed and the destination is left as it was. The
// source must be a regular file (anything else is CannotOpenSource).
TCopyResult CopyBankFile(const std::filesystem::path& source,
                         const std::filesystem::path& destination);

// The same from a file already opened for reading; it is read from where it stands to
// its end, in the kernel where it can be, else through a buffer.
TCopyResult CopyBankFile(const TOpenedFile& source, const std::filesystem::path& destination);
