#include "platform/PageWarmer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif

// A fresh anonymous mapping, let go at the end of the test.
class TFreshMapping {
 public:
  explicit TFreshMapping(size_t size) : size_(size) {
    data_ = static_cast<char*>(
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (data_ == MAP_FAILED) data_ = nullptr;
    // Whole 2 MB pages would make residence coarser than the test looks at.
    if (data_) ::madvise(data_, size, MADV_NOHUGEPAGE);
  }
  ~TFreshMapping() {
    if (data_) ::munmap(data_, size_);
  }
  char* Data() const { return data_; }

  // Bytes resident from the start, up to the first page that is not.
  size_t ResidentPrefix() const {
    const std::vector<unsigned char> resident = Resident();
    size_t pages = 0;
    while (pages < resident.size() && (resident[pages] & 1)) ++pages;
    return pages * kPage;
  }
  // Pages resident at or past this offset.
  size_t ResidentFrom(size_t offset) const {
    const std::vector<unsigned char> resident = Resident();
    size_t count = 0;
    for (size_t k = offset / kPage; k < resident.size(); ++k) count += resident[k] & 1;
    return count;
  }

 private:
  // A byte a page, its lowest bit set when the page is resident; none resident when the
  // system cannot tell.
  std::vector<unsigned char> Resident() const {
    std::vector<unsigned char> resident(size_ / kPage);
    if (::mincore(data_, size_, resident.data()) != 0) resident.assign(resident.size(), 0);
    return resident;
  }

  char* data_ = nullptr;
  size_t size_;
};

bool SystemMakesPagesReady() {
  TFreshMapping probe(kPage);
  return probe.Data() && ::madvise(probe.Data(), kPage, MADV_POPULATE_WRITE) == 0;
}

// Waits, up to a generous bound, for the warming thread to get at least this far.
bool WaitForResident(const TFreshMapping& mapping, size_t bytes) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mapping.ResidentPrefix() < bytes) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(PageWarmer, KeepsALittleAheadOfTheFillerAndChangesNoByte) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "warms only with a second processor";
  const size_t size = TPageWarmer::kLeastWarmed + 2 * TPageWarmer::kWarmAhead;
  TFreshMapping mapping(size);
  ASSERT_NE(mapping.Data(), nullptr);
  if (!SystemMakesPagesReady()) GTEST_SKIP() << "the system cannot make pages ready in advance";
  {
    TPageWarmer warmer(mapping.Data(), size);
    // Nothing filled yet: the first stretch is made ready, and no more.
    ASSERT_TRUE(WaitForResident(mapping, TPageWarmer::kWarmAhead));
    // The filler writes as it goes; what it wrote stays as written.
    const size_t filled = 8 * kPage * 256;
    for (size_t k = 0; k < filled; ++k) mapping.Data()[k] = static_cast<char>(k % 251);
    warmer.Reached(filled);
    ASSERT_TRUE(WaitForResident(mapping, filled + TPageWarmer::kWarmAhead));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Memory still follows what is filled: nothing past the stretch ahead of it.
    EXPECT_EQ(mapping.ResidentFrom(filled + TPageWarmer::kWarmAhead + kPage), 0u);
  }
  for (size_t k = 0; k < 8 * kPage * 256; ++k) {
    ASSERT_EQ(mapping.Data()[k], static_cast<char>(k % 251)) << "at " << k;
  }
  // Made ready, never written: the pages ahead still read as zeros.
  for (size_t k = 8 * kPage * 256; k < 8 * kPage * 256 + TPageWarmer::kWarmAhead; k += kPage) {
    ASSERT_EQ(mapping.Data()[k], 0) << "at " << k;
  }
}

TEST(PageWarmer, LeavesASmallBufferAlone) {
  const size_t size = TPageWarmer::kLeastWarmed - kPage;
  TFreshMapping mapping(size);
  ASSERT_NE(mapping.Data(), nullptr);
  {
    TPageWarmer warmer(mapping.Data(), size);
    warmer.Reached(kPage);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(mapping.ResidentFrom(0), 0u);
}

// Ended as soon as it began, while waiting, or while it still has the whole buffer to
// make ready: it stops at once every time, where a missed wake-up would hang the test.
TEST(PageWarmer, StopsWheneverItIsEnded) {
  const size_t size = TPageWarmer::kLeastWarmed * 2;
  TFreshMapping mapping(size);
  ASSERT_NE(mapping.Data(), nullptr);
  for (int round = 0; round < 30; ++round) {
    TPageWarmer warmer(mapping.Data(), size);
    if (round % 3 == 1) warmer.Reached(size);
    if (round % 3 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace
