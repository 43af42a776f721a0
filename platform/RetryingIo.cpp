// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RetryingIo.h"

#include <unistd.h>

#include <cerrno>

// Wraps read and write so that EINTR repeats the call, while other errors reach the caller through
// errno.
ssize_t ReadRetrying(int fd, void* into, size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    // Looping on a zero write might never end, and it sets no errno, so one is supplied.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}
