/*
 * Runs a thread that has the kernel populate a buffer's pages ahead of its filler. The filler
 * publishes its progress in reached_ through Tell; Warm sleeps on that value, and the destructor
 * stores kEnded there to wake and join it.
 */
#include "platform/PageWarmer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older systems refuse it
#endif

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

}  // namespace

TPageWarmer::TPageWarmer(void* data, std::size_t size)
    : data_(static_cast<char*>(data)), size_(size), nextTold_(SIZE_MAX) {
  // Returning here leaves nextTold_ at SIZE_MAX, so ordinary calls of Reached never get to Tell.
  if (size < kLeastWarmed || std::thread::hardware_concurrency() < 2) return;
  nextTold_ = 0;
  thread_ = std::thread([this] { Warm(); });
}

TPageWarmer::~TPageWarmer() {
  if (!thread_.joinable()) return;
  reached_.store(kEnded, std::memory_order_release);
  reached_.notify_one();
  thread_.join();
}

void TPageWarmer::Tell(std::size_t filled) {
  nextTold_ = filled + kStep;
  reached_.store(filled, std::memory_order_release);
  reached_.notify_one();
}

void TPageWarmer::Warm() {
  // Whole pages only: the page the buffer begins in may hold other data.
  const auto begin = reinterpret_cast<std::uintptr_t>(data_);
  std::uintptr_t warmed = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (begin + size_) & ~(kPage - 1);
  std::size_t reached = 0;
  while (warmed < end) {
    // With 10 MB filled, pages up to 26 MB are made ready, or up to the buffer's end.
    const std::uintptr_t target =
        std::min(end, (begin + std::min(reached, size_) + kWarmAhead) & ~(kPage - 1));
    if (warmed < target) {
      if (::madvise(reinterpret_cast<void*>(warmed), target - warmed, MADV_POPULATE_WRITE) != 0) {
        return;
      }
      warmed = target;
      continue;
    }
    // Returns at once if reached_ has already changed, so a Tell made during madvise is not
    // missed.
    reached_.wait(reached, std::memory_order_acquire);
    reached = reached_.load(std::memory_order_acquire);
    if (reached == kEnded) return;
  }
}
