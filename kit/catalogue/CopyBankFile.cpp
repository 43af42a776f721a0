// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/catalogue/CopyBankFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/ReplaceFile.h"
#include "platform/RetryingIo.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTempNameTries = 100;
constexpr size_t kKernelCopyChunk = size_t{1} << 30;

// Closes a descriptor when it goes out of scope.
struct TFileCloser {
  int Fd = -1;
  ~TFileCloser() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Creates a file that no one else has yet, beside the destination; false on failure.
bool CreateTemporary(const fs::path& destination, TReplacingFile* temporary) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                  serial.fetch_add(1));
    // Hidden, so that a listing of the test directory never shows it.
    std::string name = ".";
    name += destination.filename().string();
    name += suffix;
    // Mode 0666 less the umask, as for any file the user creates.
    if (temporary->Create(destination.parent_path() / name, TReplacingFile::kModeFromUmask)) {
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Copies what is left of in through the buffer; false on a read or write error.
bool CopyThroughBuffer(int in, int out) {
  const auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  for (;;) {
    const ssize_t got = ReadRetrying(in, buffer.get(), kCopyBufferSize);
    // A short read is not the end: pipes and network files may deliver less.
    if (got == 0) return true;
    if (got < 0 || !WriteAll(out, std::string_view(buffer.get(), static_cast<size_t>(got)))) {
      return false;
    }
  }
}

enum class TKernelCopy { Done, Unsupported, Failed };

// Lets the kernel copy a regular file without passing the bytes through the
// program, as cp does. Unsupported (nothing copied or a clean stop) leaves the
// rest to the buffer.
TKernelCopy CopyInKernel(int in, int out) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kKernelCopyChunk, 0);
    if (copied > 0) continue;
    // 0 is the end of the file, or a file system that only pretends to copy; the
    // buffer reads on to find out which.
    if (copied == 0) return TKernelCopy::Unsupported;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
        errno == EBADF || errno == EPERM) {
      return TKernelCopy::Unsupported;
    }
    return TKernelCopy::Failed;
  }
}

}  // namespace

TCopyResult CopyBankFile(const fs::path& source, const fs::path& destination) {
  const TFileOpen open = OpenOutsideFile(source);
  if (open.Error != TFileError::None) return TCopyResult::CannotOpenSource;
  return CopyBankFile(open.File, destination);
}

namespace {

// Copies the whole source into out; false on a read or write error.
bool CopyAll(const TOpenedFile& source, const struct stat& info, int out) {
  bool copied = true;
  if (S_ISREG(info.st_mode)) copied = CopyInKernel(source.Fd(), out) != TKernelCopy::Failed;
  if (copied) copied = CopyThroughBuffer(source.Fd(), out);
  return copied;
}

// The directory refused a new file: overwrite the destination where it stands, as
// deleting it and creating it anew comes to where deleting is refused. A failure part
// way empties it, so that no runner ever reads half a bank.
TCopyResult CopyInPlace(const TOpenedFile& source, const struct stat& info,
                        const fs::path& destination) {
  TFileCloser out{::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY)};
  struct stat target {};
  if (out.Fd < 0 || ::fstat(out.Fd, &target) != 0 || !S_ISREG(target.st_mode)) {
    return TCopyResult::CannotWrite;
  }
  const bool copied = CopyAll(source, info, out.Fd) && ::fsync(out.Fd) == 0;
  if (!copied && ::ftruncate(out.Fd, 0) != 0) {
    // Nothing more can be done: the write already failed.
  }
  const int closed = ::close(out.Fd);
  out.Fd = -1;
  return copied && closed == 0 ? TCopyResult::Copied : TCopyResult::CannotWrite;
}

// Whether a directory's refusal of a new file may leave an existing file writable.
bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The process number in a temporary copy's name, or -1 when the name is not one.
long TemporaryCopyPid(std::string_view name, std::string_view destinationName) {
  std::string prefix = ".";
  prefix.append(destinationName).append(".");
  constexpr std::string_view kSuffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return -1;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kSuffix.size());
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size()) return -1;
  const std::string_view pid = name.substr(0, dot);
  const std::string_view serial = name.substr(dot + 1);
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 10 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(pid) || !digits(serial)) return -1;
  return std::stol(std::string(pid));
}

}  // namespace

TCopyResult CopyBankFile(const TOpenedFile& source, const fs::path& destination) {
  struct stat info {};
  if (source.Fd() < 0 || ::fstat(source.Fd(), &info) != 0) return TCopyResult::CannotOpenSource;

  TReplacingFile out;
  if (!CreateTemporary(destination, &out)) {
    if (RefusesNewFiles(errno)) return CopyInPlace(source, info, destination);
    return TCopyResult::CannotWrite;
  }
  // The runner reads the bank at once, from the page cache: no sync is needed.
  if (!CopyAll(source, info, out.Fd()) || !out.Replace(destination, false)) {
    return TCopyResult::CannotWrite;
  }
  return TCopyResult::Copied;
}

std::vector<fs::path> FindStaleCopies(const fs::path& directory, std::string_view destinationName) {
  std::vector<fs::path> stale;
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return stale;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : it) {
    const long pid = TemporaryCopyPid(entry.path().filename().string(), destinationName);
    if (pid <= 0) continue;
    std::error_code statError;
    if (!entry.is_regular_file(statError) || entry.is_symlink(statError)) continue;
    // Alive (or not ours to signal): its copy may be in progress.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const auto written = fs::last_write_time(entry.path(), statError);
    if (statError || now - written < std::chrono::seconds(kStaleCopyAgeSeconds)) continue;
    stale.push_back(entry.path());
  }
  return stale;
}

int RemoveStaleCopies(const fs::path& directory, std::string_view destinationName) {
  int removed = 0;
  for (const fs::path& path : FindStaleCopies(directory, destinationName)) {
    std::error_code error;
    if (fs::remove(path, error)) ++removed;
  }
  return removed;
}
