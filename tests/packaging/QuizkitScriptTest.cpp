// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's start script: it fills the user's kit directory from the demo kit without
// ever replacing a file, then becomes the launcher that lies beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/packaging/RunProgram.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

using TFiles = std::map<std::string, std::string>;

// Stands in for the launcher: notes where it was started and ends with a status of
// its own, which the script must pass on.
constexpr char kStubLauncher[] = "#!/bin/sh\npwd -P > \"$STUB_LOG\"\nexit 7\n";
// Must equal the exit status in kStubLauncher. Being neither 0 nor 1, it shows that a status came
// from the launcher and not from the script.
constexpr int kStubStatus = 7;

// The whole demo kit of these tests. The tests compare complete directories with it, so a file
// added here is expected in every filled kit.
const TFiles kDemo = {
    {"TESTINFO.DAT", "Demo\r\nbank.dat\r\n"},
    {"bank.dat", "Q\n1\nA\n\n"},
    {"backgrnd.bmp", "BM demo picture"},
};

// An install prefix under a scratch directory: bin/ with the script and a stub
// launcher, share/quizkit/demo/ with a small demo kit, and a home directory.
class TScriptInstall {
 public:
  // Puts the script, launcher and demo in the same places relative to each other as a real install
  // does, because the script looks for the other two from where it lies itself. The home directory
  // is made without a quizkit folder, so a test starts in the state of a first run unless it adds
  // one.
  TScriptInstall() {
    fs::create_directories(Bin());
    fs::copy_file(QUIZKIT_SCRIPT, Script());
    WriteFile(Bin() / "quizmenu", kStubLauncher);
    for (const fs::path& program : {Script(), Bin() / "quizmenu"}) {
      fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }
    for (const auto& [name, bytes] : kDemo) WriteFile(Demo() / name, bytes);
    fs::create_directories(Home());
  }

  fs::path Root() const { return scratch_.Path(); }
  fs::path Bin() const { return Root() / "pre fix" / "bin"; }
  fs::path Script() const { return Bin() / "quizkit"; }
  fs::path Demo() const { return Root() / "pre fix" / "share" / "quizkit" / "demo"; }
  // This directory and the prefix have spaces in their names, so each run also tries the script's
  // quoting.
  fs::path Home() const { return Root() / "home dir"; }
  fs::path DefaultKit() const { return Home() / "quizkit"; }

  // Runs the script from the scratch directory; quizkitDir sets QUIZKIT_DIR.
  TRunResult Run(std::optional<std::string> quizkitDir = std::nullopt, bool withHome = true,
                 std::optional<fs::path> script = std::nullopt) const {
    // Forgets the previous run, so LauncherDir always speaks of the latest one, even when the
    // script is run twice.
    fs::remove(Log());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "STUB_LOG=" + Log().string()};
    if (withHome) env.push_back("HOME=" + Home().string());
    // An empty string still sets the variable, which differs from nullopt, where it is left out;
    // the tests use both.
    if (quizkitDir) env.push_back("QUIZKIT_DIR=" + *quizkitDir);
    // The script runs in Root(), so a relative QUIZKIT_DIR names a path under it.
    return RunProgram(script.value_or(Script()), {}, env, Root());
  }

  // Where the stub launcher ran; nullopt when it did not run.
  std::optional<fs::path> LauncherDir() const {
    if (!fs::exists(Log())) return std::nullopt;
    std::string dir = ReadFile(Log());
    // Removes the line break that pwd adds, so the path can be compared.
    if (!dir.empty() && dir.back() == '\n') dir.pop_back();
    return fs::path(dir);
  }

 private:
  fs::path Log() const { return Root() / "launcher.log"; }

  TScratchDir scratch_;
};

// Returns files with the entries of more added, those of more winning where a name is in both.
// With(kDemo, {{"bank.dat", "x"}}) keeps the other two demo files and changes the bank. The first
// argument is taken by value, so kDemo itself stays as it is.
TFiles With(TFiles files, const TFiles& more) {
  for (const auto& [name, bytes] : more) files[name] = bytes;
  return files;
}

TEST(QuizkitScript, FillsTheKitWithoutReplacingAnyFile) {
  struct TCase {
    const char* Name;
    std::optional<TFiles> Before;  // nullopt: the kit directory does not exist yet
    TFiles After;
  };
  const TCase cases[] = {
      {"first run: the kit is made from the demo kit", std::nullopt, kDemo},
      {"an empty kit directory gets the demo kit", TFiles{}, kDemo},
      {"the teacher's files stay, the missing demo files are added",
       TFiles{{"TESTINFO.DAT", "Own\r\nown.dat\r\n"}, {"own.dat", "own bank"}},
       With(kDemo, {{"TESTINFO.DAT", "Own\r\nown.dat\r\n"}, {"own.dat", "own bank"}})},
      {"a name in another case stands for the demo file it would be hidden by",
       TFiles{{"testinfo.dat", "Own\r\nbank.dat\r\n"}, {"BACKGRND.BMP", "own picture"}},
       TFiles{{"testinfo.dat", "Own\r\nbank.dat\r\n"},
              {"BACKGRND.BMP", "own picture"},
              {"bank.dat", kDemo.at("bank.dat")}}},
  };
  for (const TCase& c : cases) {
    TScriptInstall install;
    // Tells a missing directory from an empty one: nullopt makes nothing, while an empty map still
    // creates the folder.
    if (c.Before) {
      fs::create_directories(install.DefaultKit());
      for (const auto& [name, bytes] : *c.Before) WriteFile(install.DefaultKit() / name, bytes);
    }
    const TRunResult run = install.Run();
    EXPECT_EQ(run.Status, kStubStatus) << c.Name << "\n" << run.Output;
    EXPECT_EQ(install.LauncherDir(), fs::canonical(install.DefaultKit())) << c.Name;
    // Comparing the whole directory also catches files that should not have been added. In the
    // last row "testinfo.dat" and "BACKGRND.BMP" hold back their demo namesakes, so bank.dat is
    // the one file copied.
    EXPECT_EQ(DirectoryFiles(install.DefaultKit()), c.After) << c.Name;
  }
}

TEST(QuizkitScript, SecondRunKeepsTheTeachersChanges) {
  TScriptInstall install;
  ASSERT_EQ(install.Run().Status, kStubStatus);
  const fs::path kit = install.DefaultKit();
  WriteFile(kit / "TESTINFO.DAT", "Mine\r\nmine.dat\r\n");
  WriteFile(kit / "mine.dat", "my bank");
  // A deleted demo file is treated as missing, not as a choice to respect: the expected result
  // contains backgrnd.bmp again, beside the changed TESTINFO.DAT and the added mine.dat.
  fs::remove(kit / "backgrnd.bmp");

  const TRunResult second = install.Run();
  EXPECT_EQ(second.Status, kStubStatus) << second.Output;
  EXPECT_EQ(DirectoryFiles(kit),
            With(kDemo, {{"TESTINFO.DAT", "Mine\r\nmine.dat\r\n"}, {"mine.dat", "my bank"}}));
}

TEST(QuizkitScript, QuizkitDirChoosesTheKit) {
  struct TCase {
    const char* Name;
    std::optional<std::string> QuizkitDir;  // relative values name paths under the scratch root
    bool Absolute;
    fs::path Kit;  // relative to the scratch root
  };
  const TCase cases[] = {
      {"unset: ~/quizkit", std::nullopt, false, fs::path("home dir") / "quizkit"},
      {"empty: ~/quizkit", "", false, fs::path("home dir") / "quizkit"},
      {"absolute, with spaces and missing parents", "my kits/7 a", true,
       fs::path("my kits") / "7 a"},
      {"relative to the current directory", "rel kit", false, "rel kit"},
      // cd takes "-" for the previous directory and a leading dash for an option.
      {"a dash alone is a directory name", "-", false, "-"},
      {"a leading dash is part of the name", "-kit", false, "-kit"},
      {"a dash with a slash", "-/x", false, fs::path("-") / "x"},
  };
  for (const TCase& c : cases) {
    TScriptInstall install;
    std::optional<std::string> value = c.QuizkitDir;
    // An absolute value can be completed only here, since each install has a scratch root of its
    // own.
    if (value && c.Absolute) value = (install.Root() / *value).string();
    const fs::path kit = install.Root() / c.Kit;

    const TRunResult run = install.Run(value);
    EXPECT_EQ(run.Status, kStubStatus) << c.Name << "\n" << run.Output;
    EXPECT_EQ(DirectoryFiles(kit), kDemo) << c.Name;
    // weakly_canonical accepts a path that does not exist, so a kit that was not made gives a
    // failed check rather than an exception.
    EXPECT_EQ(install.LauncherDir(), fs::weakly_canonical(kit)) << c.Name;
    // The first two rows expect ~/quizkit itself; for the others, its presence would mean the
    // script filled the default kit as well.
    if (kit != install.DefaultKit()) {
      EXPECT_FALSE(fs::exists(install.DefaultKit())) << c.Name << ": ~/quizkit was made too";
    }
  }
}

TEST(QuizkitScript, FindsItsKitAndLauncherThroughASymbolicLink) {
  TScriptInstall install;
  // Neither a launcher nor a demo kit lies near the link, so the script must follow it to its real
  // place to find them.
  const fs::path link = install.Root() / "other bin" / "quizkit";
  fs::create_directories(link.parent_path());
  fs::create_symlink(install.Script(), link);

  const TRunResult run = install.Run(std::nullopt, true, link);
  EXPECT_EQ(run.Status, kStubStatus) << run.Output;
  EXPECT_EQ(DirectoryFiles(install.DefaultKit()), kDemo);
}

TEST(QuizkitScript, NeverWritesThroughADanglingLink) {
  TScriptInstall install;
  const fs::path outside = install.Root() / "outside.dat";
  fs::create_directories(install.DefaultKit());
  // The target does not exist, so a test that follows the link reports bank.dat as missing, and a
  // plain copy would then create outside.dat, beyond the kit.
  fs::create_symlink(outside, install.DefaultKit() / "bank.dat");

  const TRunResult run = install.Run();
  EXPECT_EQ(run.Status, kStubStatus) << run.Output;
  EXPECT_FALSE(fs::exists(outside)) << "the demo bank was written through the link";
  // The link must still be there as it was; DirectoryFiles shows a link as "-> " and its target
  // instead of the contents.
  EXPECT_EQ(DirectoryFiles(install.DefaultKit()),
            With(kDemo, {{"bank.dat", "-> " + outside.string()}}));
}

TEST(QuizkitScript, StopsBeforeTheLauncherWithoutAKitDirectory) {
  struct TCase {
    const char* Name;
    bool WithHome;
    bool KitIsAFile;
  };
  const TCase cases[] = {
      {"neither HOME nor QUIZKIT_DIR", false, false},
      {"~/quizkit is a file", true, true},
  };
  for (const TCase& c : cases) {
    TScriptInstall install;
    // A file where the kit directory should be makes it impossible to create that directory.
    if (c.KitIsAFile) WriteFile(install.DefaultKit(), "not a directory");

    const TRunResult run = install.Run(std::nullopt, c.WithHome);
    EXPECT_NE(run.Status, 0) << c.Name;
    // Together with the check above, this leaves a failure of the script's own: 0 would be
    // success, and 7 would mean the launcher had run.
    EXPECT_NE(run.Status, kStubStatus) << c.Name;
    EXPECT_FALSE(install.LauncherDir()) << c.Name << ": the launcher was started";
    EXPECT_FALSE(run.Output.empty()) << c.Name << ": no message";
    if (c.KitIsAFile) {
      // Failing must not cost the user the file that stood in the way.
      EXPECT_EQ(ReadFile(install.DefaultKit()), "not a directory") << c.Name;
    }
  }
}

}  // namespace
