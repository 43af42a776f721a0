/*
 * Marks a buffer's whole 2 MB pages for huge-page backing, and copies bytes into a string advised
 * that way.
 */
#include "platform/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The start rounds up and the end down: a buffer from 3 MB to 9 MB is advised from 4 to 8.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::string CopyInHugePages(std::string_view bytes) {
  std::string copy;
  copy.reserve(bytes.size());
  // Must come before append, whose writes touch the pages.
  AdviseHugePages(copy.data(), copy.capacity());
  copy.append(bytes);
  return copy;
}
