#include "launcher/CopyBankFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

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

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// Creates a file that no one else has yet, beside the destination; -1 on failure.
int CreateTemporary(const fs::path& destination, fs::path* temporary) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                  serial.fetch_add(1));
    // Hidden, so that a listing of the test directory never shows it.
    *temporary = destination.parent_path() / ("." + destination.filename().string() + suffix);
    // Mode 0666 less the umask, as for any file the user creates.
    const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Copies what is left of in through the buffer; false on a read or write error.
bool CopyThroughBuffer(int in, int out) {
  const auto buffer = std::make_unique<char[]>(kCopyBufferSize);
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), kCopyBufferSize);
    if (got < 0 && errno == EINTR) continue;
    // A short read is not the end: pipes and network files may deliver less.
    if (got == 0) return true;
    if (got < 0 || !WriteAll(out, buffer.get(), static_cast<size_t>(got))) return false;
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

TCopyResult CopyBankFile(const TOpenedFile& source, const fs::path& destination) {
  struct stat info {};
  if (source.Fd() < 0 || ::fstat(source.Fd(), &info) != 0) return TCopyResult::CannotOpenSource;

  fs::path temporary;
  TFileCloser out{CreateTemporary(destination, &temporary)};
  if (out.Fd < 0) return TCopyResult::CannotWrite;

  bool copied = true;
  if (S_ISREG(info.st_mode)) copied = CopyInKernel(source.Fd(), out.Fd) != TKernelCopy::Failed;
  if (copied) copied = CopyThroughBuffer(source.Fd(), out.Fd);
  const int closed = ::close(out.Fd);
  out.Fd = -1;
  if (!copied || closed != 0 || ::rename(temporary.c_str(), destination.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return TCopyResult::CannotWrite;
  }
  return TCopyResult::Copied;
}
