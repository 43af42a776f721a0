// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "kit/journal/JournalDirectory.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;

namespace {

// How the kit's journal directory is laid out in one case.
enum class TMade { Nothing, Directory, File, LinkToDirectory, DanglingLink };

// The name matches in any case but as a whole: "RESULTS" is found, "results2" and "result" are
// not.
TEST(JournalDirectory, FoundInTheKitInAnyCaseOrThroughALink) {
  const struct {
    const char* Name;
    TMade Made;
    bool On;
  } cases[] = {
      {"results", TMade::Nothing, false},      {"results", TMade::Directory, true},
      {"Results", TMade::Directory, true},     {"RESULTS", TMade::Directory, true},
      {"results", TMade::File, false},         {"results", TMade::LinkToDirectory, true},
      {"Results", TMade::DanglingLink, false}, {"results2", TMade::Directory, false},
      {"result", TMade::Directory, false},
  };
  for (const auto& c : cases) {
    // Fresh directories for each case, so an entry made by one row cannot be found by the next.
    TScratchDir kit;
    TScratchDir shared;
    const fs::path entry = kit.Path() / c.Name;
    switch (c.Made) {
      case TMade::Nothing:
        break;
      case TMade::Directory:
        fs::create_directory(entry);
        break;
      case TMade::File:
        std::ofstream(entry) << "x";
        break;
      case TMade::LinkToDirectory:
        fs::create_directory_symlink(shared.Path(), entry);
        break;
      case TMade::DanglingLink:
        // The target is never created, so the entry exists in the kit but leads to no directory.
        fs::create_directory_symlink(shared.Path() / "gone", entry);
        break;
    }
    // A null second argument stands for an environment variable that is not set.
    const fs::path found = FindJournalDirectory(kit.Path(), nullptr);
    EXPECT_EQ(!found.empty(), c.On) << c.Name << " made as " << static_cast<int>(c.Made);
    if (c.On) {
      // The path comes back as the kit spells it, with its case kept and a link not resolved to
      // its target.
      EXPECT_EQ(found, entry) << c.Name;
    }
  }
}

TEST(JournalDirectory, TheEnvironmentNamesAnExistingDirectoryAndWins) {
  TScratchDir kit;
  TScratchDir shared;
  fs::create_directory(kit.Path() / "results");
  const std::string sharedName = shared.Path().string();
  // Both directories exist here, so this shows which one takes precedence.
  EXPECT_EQ(FindJournalDirectory(kit.Path(), sharedName.c_str()), shared.Path());
  // A name that is no directory does not switch the journal on, nor off.
  const std::string missing = (shared.Path() / "missing").string();
  EXPECT_EQ(FindJournalDirectory(kit.Path(), missing.c_str()), kit.Path() / "results");
  EXPECT_EQ(FindJournalDirectory(kit.Path(), ""), kit.Path() / "results");
  // With the kit's own directory gone there is nothing to fall back on, so the same missing name
  // now gives an empty path.
  fs::remove(kit.Path() / "results");
  EXPECT_TRUE(FindJournalDirectory(kit.Path(), missing.c_str()).empty());
  const std::string file = (shared.Path() / "file").string();
  std::ofstream(file) << "x";
  EXPECT_TRUE(FindJournalDirectory(kit.Path(), file.c_str()).empty());
}

// An empty path is the answer here too, not an exception from listing a directory that does not
// exist.
TEST(JournalDirectory, AMissingKitDirectoryIsOff) {
  EXPECT_TRUE(FindJournalDirectory("/nonexistent/kit", nullptr).empty());
}

}  // namespace
