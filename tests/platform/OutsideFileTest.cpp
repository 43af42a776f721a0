// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OutsideFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Checks reading of files that come from outside, which may be of any kind or size.
// ReadOutsideFile takes a path and a limit and returns either the bytes or an error with no bytes,
// while OpenOutsideFile gives the descriptor and size. The limit is inclusive: 1000 bytes are read
// whole, and 1001 are refused as too large.
constexpr std::uint64_t kLimit = 1000;

// Makes a listening-free Unix socket file at path; false when the system refuses.
bool MakeSocketFile(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // A name as long as the field is refused too, which leaves room for the closing zero that the
  // cleared structure supplies.
  if (name.size() >= sizeof address.sun_path) {
    ::close(fd);
    return false;
  }
  name.copy(address.sun_path, name.size());
  // Binding is what creates the file, and closing the descriptor leaves it on disk, so the caller
  // has to remove it.
  const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

TEST(OutsideFile, ReadsOnlyRegularFilesWithinTheLimit) {
  TScratchDir dir;
  WriteFile(dir.Path() / "bank.dat", "Q\n1\nA\n");
  WriteFile(dir.Path() / "empty.dat", "");
  WriteFile(dir.Path() / "limit.dat", std::string(kLimit, 'x'));
  WriteFile(dir.Path() / "over.dat", std::string(kLimit + 1, 'x'));
  fs::create_directory(dir.Path() / "folder");
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
  // An endless device behind a link: the kind has to be judged by the link's target, not by the
  // link.
  fs::create_symlink("/dev/zero", dir.Path() / "zero");
  fs::create_symlink("bank.dat", dir.Path() / "link.dat");
  fs::create_symlink("nowhere.dat", dir.Path() / "dangling.dat");
  // Opens even for root, but reading its first page fails.
  fs::create_symlink("/proc/self/mem", dir.Path() / "unreadable");
  // Sockets need a short path: make this one in /tmp.
  const fs::path socket = fs::temp_directory_path() / ("qk-sock-" + std::to_string(::getpid()));
  // Binding fails on a path that exists, so a leftover with the same process number is cleared
  // first.
  fs::remove(socket);
  const bool haveSocket = MakeSocketFile(socket);

  struct TCase {
    fs::path Path;
    TFileError Error;
    std::string Bytes;
  };
  const TCase cases[] = {
      {dir.Path() / "bank.dat", TFileError::None, "Q\n1\nA\n"},
      {dir.Path() / "link.dat", TFileError::None, "Q\n1\nA\n"},
      {dir.Path() / "empty.dat", TFileError::None, ""},
      {dir.Path() / "limit.dat", TFileError::None, std::string(kLimit, 'x')},
      {dir.Path() / "over.dat", TFileError::TooLarge, ""},
      {dir.Path() / "missing.dat", TFileError::Missing, ""},
      {dir.Path() / "dangling.dat", TFileError::Missing, ""},
      {dir.Path() / "folder", TFileError::Directory, ""},
      {dir.Path() / "pipe", TFileError::NotPlainFile, ""},
      {dir.Path() / "zero", TFileError::NotPlainFile, ""},
      {"/dev/null", TFileError::NotPlainFile, ""},
      {dir.Path() / "unreadable", TFileError::CannotRead, ""},
      {"", TFileError::Missing, ""},
  };
  for (const TCase& c : cases) {
    const TFileRead read = ReadOutsideFile(c.Path, kLimit);
    EXPECT_EQ(read.Error, c.Error) << c.Path;
    EXPECT_EQ(read.Bytes, c.Bytes) << c.Path;
    EXPECT_EQ(read.Ok(), c.Error == TFileError::None) << c.Path;
    if (c.Error != TFileError::None) {
      // Every error met here must have words to show the user.
      EXPECT_STRNE(FileErrorWords(read.Error), "") << c.Path;
    }
  }
  // The socket is checked apart from the table because the system may refuse to make one.
  if (haveSocket) {
    EXPECT_EQ(ReadOutsideFile(socket, kLimit).Error, TFileError::NotPlainFile);
    fs::remove(socket);
  }
}

TEST(OutsideFile, FileWithoutASizeIsReadToItsEnd) {
  // /proc files say they are empty, yet hold text: the size is only a hint.
  const TFileRead read = ReadOutsideFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(read.Ok());
  EXPECT_NE(read.Bytes.find("Pid:"), std::string::npos);
  // And the limit still holds for them.
  EXPECT_EQ(ReadOutsideFile("/proc/self/status", 10).Error, TFileError::TooLarge);
}

TEST(OutsideFile, StopsSoonAfterTheEndByte) {
  TScratchDir dir;
  // The end byte is at index 10, after 3 bytes for the first line and 7 for the second, so the
  // part that matters is 11 bytes long.
  const std::string bytes = "A\r\na.dat\r\n\x1A" + std::string(1 << 20, 'z');
  WriteFile(dir.Path() / "TESTINFO.DAT", bytes);
  const TFileRead read = ReadOutsideFile(dir.Path() / "TESTINFO.DAT", 1 << 30, 0x1A);
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read.Bytes.substr(0, 11), bytes.substr(0, 11));
  // Some bytes past the end byte may come along, as when reading in blocks, but not the whole
  // megabyte.
  EXPECT_LT(read.Bytes.size(), bytes.size());
}

TEST(OutsideFile, OpenGivesTheDescriptorAndSize) {
  TScratchDir dir;
  WriteFile(dir.Path() / "bank.dat", "12345");
  TFileOpen open = OpenOutsideFile(dir.Path() / "bank.dat");
  ASSERT_EQ(open.Error, TFileError::None);
  EXPECT_GE(open.File.Fd(), 0);
  EXPECT_EQ(open.File.Size(), 5u);
  char buffer[8] = {};
  // Eight bytes are asked for and five come, so the descriptor still stands at the start of the
  // file.
  EXPECT_EQ(::read(open.File.Fd(), buffer, sizeof buffer), 5);
  EXPECT_EQ(OpenOutsideFile(dir.Path() / "missing").File.Fd(), -1);
}

}  // namespace
