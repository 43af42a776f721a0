// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A file written whole under a temporary name beside its destination and then renamed
// over it, so that a reader sees the old file or the new one, never a part. Owns the
// temporary file: until Replace succeeds, the object closes and removes it when it goes.
class TReplacingFile {
 public:
  // Permissions left to the umask (0666 less it), as for any file the user creates.
  static constexpr int kModeFromUmask = -1;

  TReplacingFile() = default;
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;
  ~TReplacingFile();

  // Creates the temporary file, which must not exist yet, for writing. With a mode
  // other than kModeFromUmask the file gets exactly that mode, whatever the umask.
  // False (errno set) when it cannot be created.
  bool Create(const std::filesystem::path& temporary, int mode);

  // The descriptor to write to; -1 before Create.
  int Fd() const { return fd_; }
  const std::filesystem::path& Temporary() const { return temporary_; }

  // With sync, puts the bytes on the disk before the name (a power cut then never leaves
  // an empty file behind); closes the file and renames it over destination. False (errno
  // set) on a failure, the temporary removed and the destination as it was.
  bool Replace(const std::filesystem::path& destination, bool sync);

 private:
  int fd_ = -1;
  std::filesystem::path temporary_;
};

// Writes bytes as destination through the temporary name as above, synced, with the
// mode given. False with the file and the system's reason in error on a failure
// ("/dir/.a.json.tmp: No space left on device"); no temporary file is then left.
bool WriteFileReplacing(const std::filesystem::path& destination,
                        const std::filesystem::path& temporary, std::string_view bytes, int mode,
                        std::string* error);

// Puts the directory's entries (a file renamed into it) on the disk, so a power cut
// cannot take a renamed file back. False (errno set) when it cannot.
bool SyncDirectory(const std::filesystem::path& directory);
