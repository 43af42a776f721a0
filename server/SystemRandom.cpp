// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/SystemRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

uint32_t TSystemRandom::Word() {
  if (left_ == 0) {
    size_t got = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(buffer_);
    while (got < sizeof buffer_) {
      const ssize_t n = getrandom(bytes + got, sizeof buffer_ - got, 0);
      if (n > 0) {
        got += static_cast<size_t>(n);
      } else if (errno != EINTR) {
        // No random source at all: the server must not deal predictably instead.
        std::abort();
      }
    }
    left_ = sizeof buffer_ / sizeof buffer_[0];
  }
  return buffer_[--left_];
}

int32_t TSystemRandom::Next() { return static_cast<int32_t>(Word() & 0x7fffffffu); }
