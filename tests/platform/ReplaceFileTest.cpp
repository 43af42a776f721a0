// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/ReplaceFile.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Sets the process's umask for one test.
class TUmask {
 public:
  // Setting the mask returns the previous one, which is kept for the destructor to restore.
  explicit TUmask(mode_t mask) : old_(::umask(mask)) {}
  ~TUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  // Keeps the permission bits with set-user, set-group and sticky, and drops the file type. A
  // failed stat gives 0, which matches no expected mode.
  return info.st_mode & 07777;
}

TEST(ReplaceFile, ReplacesWholeWithTheModeGivenWhateverTheUmask) {
  TScratchDir dir;
  const fs::path target = dir.Path() / "a.json";
  WriteFile(target, "old");
  // A given mode must come out whole: 0644 under mask 077 would shrink to 0600 if the mask
  // applied. Without one, 0666 less the mask is expected: 0600 for 077 and 0644 for 022.
  const struct {
    mode_t Umask;
    int Mode;
    mode_t Expected;
  } cases[] = {
      {077, 0644, 0644},
      {022, 0600, 0600},
      {077, TReplacingFile::kModeFromUmask, 0600},
      {022, TReplacingFile::kModeFromUmask, 0644},
  };
  for (const auto& c : cases) {
    // Lives for one round, so the next one starts from the original mask.
    TUmask mask(c.Umask);
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(target, dir.Path() / ".a.json.tmp", "new", c.Mode, &error))
        << error;
    // The target still has the mode of the round before, so going from 0644 to 0600 shows that the
    // old mode is not carried over.
    EXPECT_EQ(ModeOf(target), c.Expected) << std::oct << c.Umask << " " << c.Mode;
    EXPECT_EQ(ReadFile(target), "new");
    // Only the target is left, so the temporary was renamed and not copied.
    EXPECT_EQ(DirectoryFiles(dir.Path()).size(), 1u);
  }
}

TEST(ReplaceFile, AFailureLeavesTheDestinationAndNoTemporary) {
  TScratchDir dir;
  const fs::path target = dir.Path() / "a.json";
  WriteFile(target, "old");
  std::string error;
  // A temporary that is already there belongs to someone else: never written to.
  WriteFile(dir.Path() / ".busy.tmp", "theirs");
  EXPECT_FALSE(WriteFileReplacing(target, dir.Path() / ".busy.tmp", "new", 0644, &error));
  EXPECT_NE(error.find(".busy.tmp"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir.Path() / ".busy.tmp"), "theirs");
  // A destination that cannot be replaced: a directory with something in it.
  fs::create_directories(dir.Path() / "full" / "x");
  // Here the temporary can be created and the failure comes at the replacing step, so cleaning up
  // is tested as well.
  EXPECT_FALSE(
      WriteFileReplacing(dir.Path() / "full", dir.Path() / ".full.tmp", "new", 0644, &error));
  EXPECT_NE(error.find("full"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.Path() / ".full.tmp"));
  EXPECT_EQ(ReadFile(target), "old");

  // Dropped before the rename: the temporary goes with the object.
  {
    TReplacingFile file;
    ASSERT_TRUE(file.Create(dir.Path() / ".dropped.tmp", 0644));
    EXPECT_TRUE(fs::exists(dir.Path() / ".dropped.tmp"));
  }
  EXPECT_FALSE(fs::exists(dir.Path() / ".dropped.tmp"));
}

}  // namespace
