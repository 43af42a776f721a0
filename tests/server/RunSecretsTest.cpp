// SPDX-License-Identifier: GPL-3.0-or-later
// The pupil's file of run secrets: kept to its owner, replaced whole, and a damaged one
// taken as empty.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "kit/class/RunSecrets.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Checks the secrets file through its two calls, KeepRunSecret to write and ReadRunSecret to look
// up, with RunSecretKey making the keys. The tests work in scratch folders and compare both what
// reads back and, where the layout matters, the bytes on disk. A line of the file is a key, one
// space, a hex secret and a line feed. An empty string from ReadRunSecret stands for nothing
// found, whether the file, the key or a valid line is absent.
const std::string kFingerprint = "AB:CD:EF";
const std::string kSecret(32, 'a');

std::string Key(const std::string& pupil, int test = 0) {
  return RunSecretKey(kFingerprint, pupil, "7Б", test);
}

TEST(RunSecrets, AKeptSecretReadsBackAndOnlyItsOwnerMayReadTheFile) {
  TScratchDir scratch;
  const fs::path file = scratch.Path() / "config" / "quizkit" / "class-runs.txt";
  EXPECT_EQ(ReadRunSecret(file, Key("Иванов")), "") << "no file yet";
  // With the umask at 0 the system takes no permission bits away, so the 0600 seen below must come
  // from KeepRunSecret itself. The old mask is put back before the assertion, which would leave
  // the test early and pass the open mask on to later tests.
  const mode_t umask = ::umask(0);
  const bool kept = KeepRunSecret(file, Key("Иванов"), kSecret);
  ::umask(umask);
  ASSERT_TRUE(kept);
  EXPECT_EQ(ReadRunSecret(file, Key("Иванов")), kSecret);
  EXPECT_EQ(ReadRunSecret(file, Key("Петров")), "");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // A new secret for the run takes the old one's place; other runs stay.
  ASSERT_TRUE(KeepRunSecret(file, Key("Петров"), "bb"));
  ASSERT_TRUE(KeepRunSecret(file, Key("Иванов"), "cc"));
  EXPECT_EQ(ReadRunSecret(file, Key("Иванов")), "cc");
  EXPECT_EQ(ReadRunSecret(file, Key("Петров")), "bb");
  // Keeping a key again moves it to the end: Иванов was written first, but his second secret puts
  // him after Петров. The order of lines is thus the order of last writing.
  EXPECT_EQ(ReadFile(file), Key("Петров") + " bb\n" + Key("Иванов") + " cc\n");
  // Replaced whole: no temporary is left beside it.
  EXPECT_EQ(DirectoryFiles(file.parent_path()).size(), 1u);
}

TEST(RunSecrets, TheKeyIsTheServerThePupilAsTheServerTakesHimAndTheTest) {
  EXPECT_EQ(Key("Иванов  Пётр"), Key(" Иванов\tПётр "));
  EXPECT_NE(Key("Иванов Пётр"), Key("Иванов"));
  EXPECT_NE(Key("Иванов", 0), Key("Иванов", 2));
  EXPECT_NE(RunSecretKey("AB:CD:EE", "Иванов", "7Б", 0), Key("Иванов"));
  EXPECT_NE(RunSecretKey(kFingerprint, "Иванов", "7А", 0), Key("Иванов"));
  EXPECT_EQ(Key("Иванов").size(), 64u);
}

TEST(RunSecrets, ADamagedFileIsTakenAsEmptyAndWrittenAnew) {
  // A good line is 64 characters of key, a space, 32 of secret and a line feed, 98 bytes here. Cut
  // to 70 bytes it still holds the key, the space and five characters of the secret, yet it must
  // not read back as a shorter secret.
  const std::string good = Key("Иванов") + " " + kSecret + "\n";
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Read;  // what reads back for Иванов
  } cases[] = {
      {"good", good, kSecret},
      {"binary", std::string("\0\xff\xfe\n\0", 5), ""},
      {"no space", Key("Иванов") + kSecret + "\n", ""},
      {"upper case", Key("Иванов") + " " + std::string(32, 'A') + "\n", ""},
      {"secret too long", Key("Иванов") + " " + std::string(65, 'a') + "\n", ""},
      {"cut short", good.substr(0, 70), ""},
      {"a bad line before a good one", "garbage line\n" + good, kSecret},
      {"no end of line", good.substr(0, good.size() - 1), ""},
      {"CR LF", good.substr(0, good.size() - 1) + "\r\n", ""},
      {"too large", std::string(1 << 20, 'a') + "\n" + good, ""},
  };
  for (const auto& c : cases) {
    TScratchDir scratch;
    const fs::path file = scratch.Path() / "class-runs.txt";
    WriteFile(file, c.Bytes);
    EXPECT_EQ(ReadRunSecret(file, Key("Иванов")), c.Read) << c.Name;
    ASSERT_TRUE(KeepRunSecret(file, Key("Петров"), "bb")) << c.Name;
    EXPECT_EQ(ReadRunSecret(file, Key("Петров")), "bb") << c.Name;
    // Writing one run must not lose another that was readable, nor bring back one that was not, so
    // the expected value is the same as before the write.
    EXPECT_EQ(ReadRunSecret(file, Key("Иванов")), c.Read) << c.Name << ": kept if it was read";
  }
}

TEST(RunSecrets, WhatCannotBeKeptChangesNothing) {
  TScratchDir scratch;
  const fs::path file = scratch.Path() / "class-runs.txt";
  ASSERT_TRUE(KeepRunSecret(file, Key("Иванов"), kSecret));
  // The bytes are compared, not just the secret, so a refused call that rewrote or reordered the
  // file would be noticed.
  const std::string before = ReadFile(file);
  EXPECT_FALSE(KeepRunSecret(file, "not a key", kSecret));
  EXPECT_FALSE(KeepRunSecret(file, Key("Петров"), "not hex"));
  EXPECT_FALSE(KeepRunSecret(file, Key("Петров"), "a\nb"));
  EXPECT_FALSE(KeepRunSecret(file, Key("Петров"), ""));
  EXPECT_FALSE(KeepRunSecret({}, Key("Петров"), kSecret)) << "no home";
  EXPECT_EQ(ReadFile(file), before);
  // A folder where the file should be: nothing read, nothing written.
  const fs::path folder = scratch.Path() / "folder";
  fs::create_directories(folder);
  EXPECT_EQ(ReadRunSecret(folder, Key("Иванов")), "");
  EXPECT_FALSE(KeepRunSecret(folder, Key("Иванов"), kSecret));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(RunSecrets, TheOldestRunsGoBeyondTheLimit) {
  TScratchDir scratch;
  const fs::path file = scratch.Path() / "class-runs.txt";
  // Writes five runs more than the limit, numbered from 0 to the limit + 4. The five oldest, 0 to
  // 4, have to go, so 4 is the last one dropped and 5 the first one kept.
  for (int k = 0; k < kMaxKeptRunSecrets + 5; ++k) {
    ASSERT_TRUE(KeepRunSecret(file, Key("Ученик " + std::to_string(k)), kSecret)) << k;
  }
  EXPECT_EQ(ReadRunSecret(file, Key("Ученик 4")), "");
  EXPECT_EQ(ReadRunSecret(file, Key("Ученик 5")), kSecret);
  EXPECT_EQ(ReadRunSecret(file, Key("Ученик " + std::to_string(kMaxKeptRunSecrets + 4))), kSecret);
}

}  // namespace
