// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Every file that comes from outside the programs (a bank, tests.dat, the catalogue, a
// picture) is opened here and nowhere else, so what such a file must be is decided once:
// a regular file, at most so large. A named pipe, a device, a socket or a directory is
// refused at once, never waited on and never read without end.

enum class TFileError {
  None,
  Missing,       // no such file, or a link to nothing
  Directory,     // a directory
  NotPlainFile,  // a named pipe, a device or a socket
  TooLarge,      // more bytes than the caller takes
  NoAccess,      // could not be opened: no permission, or another refusal of the system
  CannotRead,    // opened, but a read failed
};

// An opened regular file: its descriptor (closed with the object) and its size.
class TOpenedFile {
 public:
  TOpenedFile() = default;
  TOpenedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  TOpenedFile(TOpenedFile&& other) noexcept;
  TOpenedFile& operator=(TOpenedFile&& other) noexcept;
  ~TOpenedFile();

  int Fd() const { return fd_; }
  std::uint64_t Size() const { return size_; }
  // Gives up the descriptor: the caller closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Who owns an opened file and when it was last written, as the system says.
struct TFileOwner {
  std::uint32_t Owner = 0;    // the owner's user number
  std::int64_t Modified = 0;  // seconds since 1970
};

struct TFileOpen {
  TFileError Error = TFileError::None;
  int Errno = 0;  // the system's error number, 0 when the refusal is ours
  TOpenedFile File;
  TFileOwner Stat;  // once the file is open
};

// Opens a regular file for reading without ever blocking (a pipe without a writer is
// refused, not waited for). Error is None and File open on success.
TFileOpen OpenOutsideFile(const std::filesystem::path& path);
// The same for a path relative to an open directory (its descriptor, or AT_FDCWD): the
// many files of one directory are then opened without walking its path for each.
TFileOpen OpenOutsideFileAt(int directoryFd, const std::filesystem::path& path);

struct TFileRead {
  TFileError Error = TFileError::None;
  int Errno = 0;
  // The whole file on success. After a read error: the bytes read before it.
  std::string Bytes;
  TFileOwner Stat;  // once the file is open

  bool Ok() const { return Error == TFileError::None; }
};

// Reads a whole regular file of at most maxBytes bytes. With stopAfter set (0..255),
// reading ends with the first chunk holding that byte, for formats whose data ends
// there; what follows it may or may not be in Bytes.
TFileRead ReadOutsideFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                          int stopAfter = -1);
// The same for a path relative to an open directory, as OpenOutsideFileAt takes it.
TFileRead ReadOutsideFileAt(int directoryFd, const std::filesystem::path& path,
                            std::uint64_t maxBytes, int stopAfter = -1);

// The error in words (Russian, UTF-8), for messages: "файл не найден", ...
const char* FileErrorWords(TFileError error);
