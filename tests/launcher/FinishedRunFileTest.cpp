// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/class/FinishedRunFile.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Writes a token through WriteFinishedToken, reads it back, and then checks that reader and writer
// each refuse the same malformed texts. A refused read gives an empty string and a refused write
// gives false, so neither needs an exception or a separate error value.
TEST(FinishedRunFile, ATokenReadsBackAndNothingElseDoes) {
  TScratchDir dir;
  const fs::path file = dir.Path() / "run-1";
  ASSERT_TRUE(WriteFinishedToken(file, "0123456789abcdef0123456789ABCDEF"));
  EXPECT_EQ(ReadFinishedToken(file), "0123456789abcdef0123456789ABCDEF");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the token is the pupil's alone";
  EXPECT_FALSE(fs::exists(dir.Path() / ".run-1.tmp"));

  const struct {
    const char* Name;
    std::string Bytes;
  } others[] = {
      {"empty", ""},
      {"a line end", "0123abcd\n"},
      {"not hexadecimal", "0123abcz"},
      {"too long", std::string(kMaxTokenLength + 1, 'a')},
      {"a text", "<script>"},
  };
  for (const auto& c : others) {
    // WriteFile puts the bad bytes there directly, so the reader is tested without the writer's
    // own check standing in the way.
    WriteFile(file, c.Bytes);
    EXPECT_EQ(ReadFinishedToken(file), "") << c.Name;
    EXPECT_FALSE(WriteFinishedToken(dir.Path() / "other", c.Bytes)) << c.Name;
  }
  EXPECT_EQ(ReadFinishedToken(dir.Path() / "missing"), "");
  EXPECT_EQ(ReadFinishedToken(dir.Path()), "") << "a directory";
  // The pipe has no writer, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(ReadFinishedToken(dir.Path() / "pipe"), "") << "a pipe is never waited on";
  EXPECT_FALSE(WriteFinishedToken(dir.Path() / "no such folder" / "run", "abcd"));
}

}  // namespace
