#include <gtest/gtest.h>

#include <fstream>

#include "runner/journal/JournalDirectory.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;

namespace {

// How the kit's journal directory is laid out in one case.
enum class TMade { Nothing, Directory, File, LinkToDirectory, DanglingLink };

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
    TScratchDir kit;
    TScratchDir shared;
    const fs::path entry = kit.Dir() / c.Name;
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
        fs::create_directory_symlink(shared.Dir(), entry);
        break;
      case TMade::DanglingLink:
        fs::create_directory_symlink(shared.Dir() / "gone", entry);
        break;
    }
    const fs::path found = FindJournalDirectory(kit.Dir(), nullptr);
    EXPECT_EQ(!found.empty(), c.On) << c.Name << " made as " << static_cast<int>(c.Made);
    if (c.On) {
      EXPECT_EQ(found, entry) << c.Name;
    }
  }
}

TEST(JournalDirectory, TheEnvironmentNamesAnExistingDirectoryAndWins) {
  TScratchDir kit;
  TScratchDir shared;
  fs::create_directory(kit.Dir() / "results");
  const std::string sharedName = shared.Dir().string();
  EXPECT_EQ(FindJournalDirectory(kit.Dir(), sharedName.c_str()), shared.Dir());
  // A name that is no directory does not switch the journal on, nor off.
  const std::string missing = (shared.Dir() / "missing").string();
  EXPECT_EQ(FindJournalDirectory(kit.Dir(), missing.c_str()), kit.Dir() / "results");
  EXPECT_EQ(FindJournalDirectory(kit.Dir(), ""), kit.Dir() / "results");
  fs::remove(kit.Dir() / "results");
  EXPECT_TRUE(FindJournalDirectory(kit.Dir(), missing.c_str()).empty());
  const std::string file = (shared.Dir() / "file").string();
  std::ofstream(file) << "x";
  EXPECT_TRUE(FindJournalDirectory(kit.Dir(), file.c_str()).empty());
}

TEST(JournalDirectory, AMissingKitDirectoryIsOff) {
  EXPECT_TRUE(FindJournalDirectory("/nonexistent/kit", nullptr).empty());
}

}  // namespace
