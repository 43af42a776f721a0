// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLookup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Builds a small folder tree with Latin and Cyrillic names and checks how FindKitFile matches a
// requested name against it. An exact spelling is told apart from one that differs in case or uses
// backslashes, and a miss gives an empty path.
class FileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Банки");
    Touch("TESTS.DAT");
    Touch("aa.bmp");
    Touch("Банки/ГЕОГРАФИЯ.DAT");
  }
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  TScratchDir scratch_;
  // Taken from scratch_, so it must stay declared after it: members are initialised in order of
  // declaration.
  fs::path dir_ = scratch_.Path();
};

TEST_F(FileLookupTest, FindsExactThenOtherCaseThenBackslashedNames) {
  const struct {
    const char* Name;
    const char* Found;  // relative to the directory, "" for none
    TLookupMatch Match;
  } cases[] = {
      {"aa.bmp", "aa.bmp", TLookupMatch::Exact},
      {"AA.BMP", "aa.bmp", TLookupMatch::OtherCase},
      {"tests.dat", "TESTS.DAT", TLookupMatch::OtherCase},
      {"Банки/ГЕОГРАФИЯ.DAT", "Банки/ГЕОГРАФИЯ.DAT", TLookupMatch::Exact},
      {"банки\\география.dat", "Банки/ГЕОГРАФИЯ.DAT", TLookupMatch::OtherCase},
      {"Банки\\ГЕОГРАФИЯ.DAT", "Банки/ГЕОГРАФИЯ.DAT", TLookupMatch::OtherCase},
      {"missing.dat", "", TLookupMatch::None},
      {"", "", TLookupMatch::None},
      {"банки\\нет.dat", "", TLookupMatch::None},
  };
  // Each name alone, and all of them through one index of the folders listed once.
  TFolderIndex index;
  for (TFolderIndex* through : {static_cast<TFolderIndex*>(nullptr), &index}) {
    for (const auto& c : cases) {
      const TLookup found = FindKitFile(dir_, c.Name, through);
      EXPECT_EQ(found.Match, c.Match) << c.Name;
      if (*c.Found) {
        // Compares the files themselves, so the spelling of the returned path does not matter.
        EXPECT_TRUE(fs::equivalent(found.Path, dir_ / c.Found)) << c.Name;
      } else {
        EXPECT_TRUE(found.Path.empty()) << c.Name;
      }
    }
  }
}

TEST(FoldCase, LowersLatinAndCyrillic) {
  EXPECT_EQ(FoldCase("ABC.Dat"), "abc.dat");
  // Ё is outside the main alphabet range: Г goes from U+0413 to U+0433, 32 up, but Ё from U+0401
  // to U+0451, 80 up.
  EXPECT_EQ(FoldCase("ГЕОГРАФИЯ Ё"), "география ё");
}

}  // namespace
