// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "kit/catalogue/CopyBankFile.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class CopyBankFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the directory: a failed or finished copy leaves no temporary file.
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // Copies from a pipe fed in pieces by another thread, which calls beforePiece
  // with the offset of each piece: the kernel cannot copy a pipe by itself, so the
  // bytes go through the buffer.
  TCopyResult CopyFromPipe(const std::string& bytes, size_t piece,
                           const std::function<void(size_t)>& beforePiece = {}) {
    const fs::path fifo = dir_ / "bank.fifo";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return TCopyResult::CannotOpenSource;
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      for (size_t at = 0; at < bytes.size(); at += piece) {
        if (beforePiece) beforePiece(at);
        const size_t count = std::min(piece, bytes.size() - at);
        if (::write(fd, bytes.data() + at, count) != static_cast<ssize_t>(count)) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      ::close(fd);
    });
    // A pipe is never a bank file the launcher opens; it stands in for a source that
    // gives its bytes in pieces.
    const TOpenedFile source(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC), 0);
    const TCopyResult result = CopyBankFile(source, dir_ / "tests.dat");
    writer.join();
    fs::remove(fifo);
    return result;
  }
  TScratchDir scratch_;
  fs::path dir_ = scratch_.Path();
};

TEST_F(CopyBankFileTest, CopiesEveryByte) {
  for (const size_t size : {size_t{0}, size_t{1}, kCopyBufferSize, kCopyBufferSize + 1,
                            size_t{3 * 8192}, size_t{456789}}) {
    const std::string bank = Pattern(size);
    Write("bank.dat", bank);
    Write("tests.dat", "old content, longer than some of the banks");
    EXPECT_EQ(CopyBankFile(dir_ / "bank.dat", dir_ / "tests.dat"), TCopyResult::Copied) << size;
    EXPECT_TRUE(Read("tests.dat") == bank) << size;
    EXPECT_EQ(Names(), (std::set<std::string>{"bank.dat", "tests.dat"})) << size;

    Write("tests.dat", "old content, longer than some of the banks");
    EXPECT_EQ(CopyFromPipe(bank, kCopyBufferSize), TCopyResult::Copied) << "pipe " << size;
    EXPECT_TRUE(Read("tests.dat") == bank) << "pipe " << size;
    EXPECT_EQ(Names(), (std::set<std::string>{"bank.dat", "tests.dat"})) << "pipe " << size;
  }
}

TEST_F(CopyBankFileTest, UnopenableSourceLeavesDestinationAlone) {
  fs::create_directories(dir_ / "folder.dat");
  Write("tests.dat", "old");
  // A device never ends: copying it would fill the disk.
  fs::create_symlink("/dev/zero", dir_ / "zero.dat");
  // A named pipe without a writer would freeze the launcher.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.dat").c_str(), 0600), 0);
  for (const char* source : {"missing.dat", "folder.dat", "zero.dat", "pipe.dat"}) {
    EXPECT_EQ(CopyBankFile(dir_ / source, dir_ / "tests.dat"), TCopyResult::CannotOpenSource)
        << source;
    EXPECT_EQ(Read("tests.dat"), "old") << source;
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"folder.dat", "pipe.dat", "tests.dat", "zero.dat"}));
}

TEST_F(CopyBankFileTest, ReadErrorLeavesNoPartialFile) {
  // /proc/self/mem opens, but reading its first page fails.
  fs::create_symlink("/proc/self/mem", dir_ / "bank.dat");
  Write("tests.dat", "old");
  EXPECT_EQ(CopyBankFile(dir_ / "bank.dat", dir_ / "tests.dat"), TCopyResult::CannotWrite);
  EXPECT_EQ(Read("tests.dat"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{"bank.dat", "tests.dat"}));
}

TEST_F(CopyBankFileTest, WriteErrorLeavesNoPartialFile) {
  Write("bank.dat", Pattern(100000));
  // A file size limit makes the write fail part way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const TCopyResult result = CopyBankFile(dir_ / "bank.dat", dir_ / "tests.dat");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(result, TCopyResult::CannotWrite);
  EXPECT_EQ(Names(), (std::set<std::string>{"bank.dat"}));
}

TEST_F(CopyBankFileTest, DestinationThatCannotBeReplaced) {
  Write("bank.dat", "bank");
  fs::create_directories(dir_ / "tests.dat" / "inside");
  EXPECT_EQ(CopyBankFile(dir_ / "bank.dat", dir_ / "tests.dat"), TCopyResult::CannotWrite);
  EXPECT_TRUE(fs::is_directory(dir_ / "tests.dat" / "inside"));
  EXPECT_EQ(CopyBankFile(dir_ / "bank.dat", dir_ / "no such folder" / "tests.dat"),
            TCopyResult::CannotWrite);
  EXPECT_EQ(Names(), (std::set<std::string>{"bank.dat", "tests.dat"}));
}

TEST_F(CopyBankFileTest, ShortReadsDoNotEndTheCopyAndReadersNeverSeeHalfACopy) {
  // A pipe delivers the bank in small pieces; half way through, the destination
  // must still hold its old content.
  const std::string bank = Pattern(50000);
  Write("tests.dat", "old");
  std::string seenHalfWay;
  const TCopyResult result = CopyFromPipe(bank, 1000, [&](size_t at) {
    if (at == bank.size() / 2) seenHalfWay = Read("tests.dat");
  });
  EXPECT_EQ(result, TCopyResult::Copied);
  EXPECT_EQ(seenHalfWay, "old");
  EXPECT_TRUE(Read("tests.dat") == bank);
}

}  // namespace
