// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OutsideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/RetryingIo.h"

namespace {

// Files are read in pieces this large: few system calls, and a file growing while it is
// read is noticed within one piece of the limit.
constexpr std::uint64_t kReadPiece = std::uint64_t{8} << 20;
// Reading up to an end byte goes in smaller pieces: nothing much past it is read.
constexpr size_t kStopPiece = size_t{64} << 10;

// A read at the end of the expected size takes at most this much.
constexpr size_t kProbeBytes = 4096;
TFileError ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return TFileError::Missing;
    case EISDIR:
      return TFileError::Directory;
    case ENXIO:  // a socket, or a pipe opened without blocking and no reader
      return TFileError::NotPlainFile;
    default:
      return TFileError::NoAccess;
  }
}

// One read, retried when a signal interrupts it; on failure -1, with the error in read.
ssize_t ReadOnce(int fd, char* into, size_t want, TFileRead* read) {
  const ssize_t got = ReadRetrying(fd, into, want);
  if (got < 0) {
    read->Errno = errno;
    read->Error = TFileError::CannotRead;
  }
  return got;
}

}  // namespace

TOpenedFile::TOpenedFile(TOpenedFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
  other.fd_ = -1;
}

TOpenedFile& TOpenedFile::operator=(TOpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

TOpenedFile::~TOpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

TFileOpen OpenOutsideFile(const std::filesystem::path& path) {
  return OpenOutsideFileAt(AT_FDCWD, path);
}

TFileOpen OpenOutsideFileAt(int directoryFd, const std::filesystem::path& path) {
  TFileOpen open;
  if (path.empty()) {
    open.Error = TFileError::Missing;
    open.Errno = ENOENT;
    return open;
  }
  // Not blocking: opening a named pipe that no one writes would wait for ever.
  TOpenedFile file(
      ::openat(directoryFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY), 0);
  if (file.Fd() < 0) {
    open.Errno = errno;
    open.Error = ErrorOfErrno(open.Errno);
    return open;
  }
  struct stat info {};
  if (::fstat(file.Fd(), &info) != 0) {
    open.Errno = errno;
    open.Error = TFileError::CannotRead;
    return open;
  }
  if (S_ISDIR(info.st_mode)) {
    open.Error = TFileError::Directory;
    return open;
  }
  open.Stat.Owner = info.st_uid;
  open.Stat.Modified = info.st_mtime;
  // A device such as /dev/zero never ends; a pipe may never end either.
  if (!S_ISREG(info.st_mode)) {
    open.Error = TFileError::NotPlainFile;
    return open;
  }
  // Reads of a regular file never block: the flag, which only served the opening, may
  // stay, and a school's year of records is spared two calls a file.
  open.File = TOpenedFile(file.Release(), static_cast<std::uint64_t>(info.st_size));
  return open;
}

TFileRead ReadOutsideFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                          int stopAfter) {
  return ReadOutsideFileAt(AT_FDCWD, path, maxBytes, stopAfter);
}

TFileRead ReadOutsideFileAt(int directoryFd, const std::filesystem::path& path,
                            std::uint64_t maxBytes, int stopAfter) {
  TFileRead read;
  TFileOpen open = OpenOutsideFileAt(directoryFd, path);
  read.Error = open.Error;
  read.Errno = open.Errno;
  read.Stat = open.Stat;
  if (open.Error != TFileError::None) return read;
  if (open.File.Size() > maxBytes) {
    read.Error = TFileError::TooLarge;
    return read;
  }
  const int fd = open.File.Fd();
  // The size is a hint only: the file may grow or shrink while it is read.
  std::string& bytes = read.Bytes;
  const auto size = static_cast<size_t>(open.File.Size());
  // A byte more than the size: a file that did not grow reads short, and that ends it.
  bytes.resize(size + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      // At the size it had, or past it: a small read tells whether more follows, so that
      // the buffer is only ever grown for a file that did grow.
      char probe[kProbeBytes];
      const ssize_t got = ReadOnce(fd, probe, sizeof probe, &read);
      if (got <= 0) break;
      if (filled + static_cast<size_t>(got) > maxBytes) {
        bytes.clear();
        read.Error = TFileError::TooLarge;
        return read;
      }
      // Read on in pieces, one byte past the limit at most.
      const std::uint64_t room = maxBytes + 1 - filled - static_cast<size_t>(got);
      bytes.resize(filled + static_cast<size_t>(got) +
                   static_cast<size_t>(room < kReadPiece ? room : kReadPiece));
      std::memcpy(bytes.data() + filled, probe, static_cast<size_t>(got));
      filled += static_cast<size_t>(got);
      if (stopAfter >= 0 && std::memchr(probe, stopAfter, static_cast<size_t>(got))) break;
      continue;
    }
    size_t want = bytes.size() - filled;
    if (stopAfter >= 0 && want > kStopPiece) want = kStopPiece;
    const ssize_t got = ReadOnce(fd, bytes.data() + filled, want, &read);
    if (got <= 0) break;
    const size_t start = filled;
    filled += static_cast<size_t>(got);
    if (filled > maxBytes) {
      bytes.clear();
      read.Error = TFileError::TooLarge;
      return read;
    }
    if (stopAfter >= 0 && std::memchr(bytes.data() + start, stopAfter, filled - start)) break;
    // A regular file reads short only at its end.
    if (static_cast<size_t>(got) < want) break;
  }
  bytes.resize(filled);
  return read;
}

const char* FileErrorWords(TFileError error) {
  switch (error) {
    case TFileError::None:
      return "";
    case TFileError::Missing:
      return "файл не найден";
    case TFileError::Directory:
      return "это папка, а не файл";
    case TFileError::NotPlainFile:
      return "это не обычный файл, а канал, устройство или сокет";
    case TFileError::TooLarge:
      return "файл слишком велик";
    case TFileError::NoAccess:
      return "нет доступа к файлу";
    case TFileError::CannotRead:
      return "ошибка чтения файла";
  }
  return "";
}
