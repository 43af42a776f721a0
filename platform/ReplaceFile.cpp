// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/RetryingIo.h"

// Writes a file under a temporary name and renames it into place. Create sets fd_ and temporary_,
// Replace gives up first one and then the other, and the destructor closes and unlinks whatever is
// still held. WriteFileReplacing runs that sequence; SyncDirectory is a separate step it leaves to
// its caller.
TReplacingFile::~TReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool TReplacingFile::Create(const std::filesystem::path& temporary, int mode) {
  // O_EXCL fails on an existing name, and temporary_ is set only after success, so a file that was
  // already there is never unlinked.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        mode == kModeFromUmask ? 0666 : 0600);
  if (fd < 0) return false;
  fd_ = fd;
  temporary_ = temporary;
  // The umask would take bits away from the mode that the file's readers rely on.
  if (mode != kModeFromUmask && ::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
    // Saved because close and unlink may overwrite the errno of the failed fchmod.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = error;
    return false;
  }
  return true;
}

bool TReplacingFile::Replace(const std::filesystem::path& destination, bool sync) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // Some file systems cannot sync (EINVAL); their files are as safe as they get.
  const bool synced = !sync || ::fsync(fd_) == 0 || errno == EINVAL;
  int error = errno;
  const bool closed = ::close(fd_) == 0;
  if (synced && !closed) error = errno;
  // Cleared even when close failed, so the destructor cannot close a number that may since belong
  // to another file.
  fd_ = -1;
  if (!synced || !closed) {
    errno = error;
    return false;
  }
  if (::rename(temporary_.c_str(), destination.c_str()) != 0) return false;
  // The name has moved; forgetting it keeps the destructor from unlinking it.
  temporary_.clear();
  return true;
}

bool WriteFileReplacing(const std::filesystem::path& destination,
                        const std::filesystem::path& temporary, std::string_view bytes, int mode,
                        std::string* error) {
  const auto fail = [error](const std::filesystem::path& path) {
    if (error) *error = path.string() + ": " + std::strerror(errno);
    return false;
  };
  TReplacingFile file;
  if (!file.Create(temporary, mode)) return fail(temporary);
  if (!WriteAll(file.Fd(), bytes)) return fail(temporary);
  if (!file.Replace(destination, true)) return fail(destination);
  return true;
}

bool SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}
