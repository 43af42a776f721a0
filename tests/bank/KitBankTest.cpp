// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/bank/KitBank.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Puts a file, a directory, a pipe, a link or nothing at all into a scratch directory, loads the
// kit from there and compares the error, the bank, the name match and the size with what is due. A
// second test writes two files in turn and checks the encoding found. The callback given to
// LoadKitBank notes the bytes read, which ties the reported size to them. kBank holds two records,
// Q with A and B, and R with C, so a good load gives 2 questions.
constexpr char kBank[] = "Q\n2\nA\nB\n\nR\n1\nC\n";

// The runner's bank comes from tests.dat in the kit, found in any letter case, and only
// from a regular file: anything else is an empty bank, never a hang or an endless read.
TEST(LoadKitBank, ReadsTestsDatAsTheRunnerFindsIt) {
  struct TCase {
    const char* Name;
    std::function<void(const fs::path& dir)> Make;
    TFileError Error;
    size_t Questions;
    TLookupMatch Match;
  };
  const TCase cases[] = {
      {"tests.dat", [](const fs::path& d) { WriteFile(d / "tests.dat", kBank); },
       TFileError::None, 2, TLookupMatch::Exact},
      {"TESTS.DAT from an old kit",
       [](const fs::path& d) { WriteFile(d / "TESTS.DAT", kBank); }, TFileError::None, 2,
       TLookupMatch::OtherCase},
      {"empty", [](const fs::path& d) { WriteFile(d / "tests.dat", ""); }, TFileError::None, 0,
       TLookupMatch::Exact},
      {"missing", [](const fs::path&) {}, TFileError::Missing, 0, TLookupMatch::None},
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "tests.dat"); },
       TFileError::Directory, 0, TLookupMatch::Exact},
      {"a named pipe", [](const fs::path& d) { ::mkfifo((d / "tests.dat").c_str(), 0600); },
       TFileError::NotPlainFile, 0, TLookupMatch::Exact},
      {"a link to /dev/zero",
       [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "tests.dat"); },
       TFileError::NotPlainFile, 0, TLookupMatch::Exact},
      {"unreadable",
       [](const fs::path& d) { fs::create_symlink("/proc/self/mem", d / "tests.dat"); },
       TFileError::CannotRead, 0, TLookupMatch::Exact},
  };
  for (const TCase& c : cases) {
    // A new directory for each case: with tests.dat left from the first, the TESTS.DAT case would
    // match exactly.
    TScratchDir dir;
    c.Make(dir.Path());
    // Stays 0 when the callback is not called, so a failed load must also report a Size of 0.
    size_t seen = 0;
    bool sawBytes = false;
    const TKitBank kit = LoadKitBank(dir.Path(), [&](std::string_view bytes) {
      sawBytes = true;
      seen = bytes.size();
    });
    EXPECT_EQ(kit.Error, c.Error) << c.Name;
    EXPECT_EQ(kit.Bank.size(), c.Questions) << c.Name;
    EXPECT_EQ(kit.Found.Match, c.Match) << c.Name;
    // An empty file still counts as read: the callback comes, with no bytes.
    EXPECT_EQ(sawBytes, c.Error == TFileError::None) << c.Name;
    EXPECT_EQ(kit.Size, seen) << c.Name;
  }
}

TEST(LoadKitBank, DetectsTheEncodingOfTheFile) {
  TScratchDir dir;
  // 0xC2 opens a two-byte UTF-8 sequence that 0xEE cannot continue, so these bytes are not valid
  // UTF-8.
  WriteFile(dir.Path() / "tests.dat", "\xC2\xEE\xEF\xF0\xEE\xF1\n1\nA\n");  // Windows-1251
  EXPECT_EQ(LoadKitBank(dir.Path()).Encoding, TTextEncoding::Cp1251);
  WriteFile(dir.Path() / "tests.dat", "Вопрос\n1\nОтвет\n");
  const TKitBank utf8 = LoadKitBank(dir.Path());
  EXPECT_EQ(utf8.Encoding, TTextEncoding::Utf8);
  ASSERT_EQ(utf8.Bank.size(), 1u);
  EXPECT_EQ(utf8.Bank[0].Text(), "Вопрос");
}

}  // namespace
