#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// Makes the fresh pages of a large buffer ready a little ahead of the one thread that
// fills it, from a thread of its own: the system clears a fresh page when it is first
// touched, and on a large bank that clearing is a fifth of the reading when the reader
// meets it itself. The pages are made ready by the system (no byte of the buffer is
// written here), never more than kWarmAhead bytes past what the filler has reached, so
// memory still follows what is filled. Nothing is started for a small buffer, on a
// single processor, or where the system cannot do it; the buffer is the same either way.
class TPageWarmer {
 public:
  // Buffers smaller than this are filled before a thread would be started.
  static constexpr std::size_t kLeastWarmed = std::size_t{64} << 20;
  static constexpr std::size_t kWarmAhead = std::size_t{16} << 20;

  TPageWarmer(void* data, std::size_t size);
  ~TPageWarmer();
  TPageWarmer(const TPageWarmer&) = delete;
  TPageWarmer& operator=(const TPageWarmer&) = delete;

  // The filler has written the buffer up to here. Cheap enough for every item: the
  // warming thread hears of it only once a step.
  void Reached(std::size_t filled) {
    if (filled >= nextTold_) Tell(filled);
  }

 private:
  static constexpr std::size_t kStep = std::size_t{2} << 20;
  static constexpr std::size_t kEnded = SIZE_MAX;  // told instead of a place: stop

  void Tell(std::size_t filled);
  void Warm();

  char* const data_;
  const std::size_t size_;
  std::size_t nextTold_;  // the filler's own: when to tell the thread next
  std::atomic<std::size_t> reached_{0};
  std::thread thread_;
};
