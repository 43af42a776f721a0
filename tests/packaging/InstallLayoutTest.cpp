// SPDX-License-Identifier: GPL-3.0-or-later
// What `cmake --install` puts under a prefix, as the Debian package gets it: the
// programs side by side, the demo kit where the start script looks for it, the menu
// entry, its icons, the manual pages, the copyright file and the changelog.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/common/ScratchDir.h"
#include "tests/packaging/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Runs one real `cmake --install` into a scratch prefix and lets every test examine the result.
// The fixture keeps the scratch directory and the outcome of the install in static members, which
// SetUpTestSuite fills before the first test and SetUp checks before each one. Most tests just
// read files or run a tool over them. The last one swaps the launcher for this stub for a while,
// so it has to put the real one back for the tests that share the prefix.
constexpr char kStubLauncher[] = "#!/bin/sh\npwd -P > \"$STUB_LOG\"\n";

// Big-endian 32-bit number at offset.
uint32_t BigEndian32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise widen to a
  // negative number and set the higher bits. Bytes 00 00 01 00 give 256. The caller makes sure
  // that offset + 4 bytes are there.
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

class InstallLayout : public ::testing::Test {
 protected:
  // One install for the whole suite: it copies every program.
  static void SetUpTestSuite() {
    // Must come first, since Prefix() reads scratch_.
    scratch_ = std::make_unique<TScratchDir>();
    install_ = RunProgram(CMAKE_COMMAND_PATH, {"--install", BUILD_DIR, "--prefix", Prefix()},
                          {"PATH=/usr/bin:/bin"}, scratch_->Path());
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  // A fatal failure in SetUp keeps the test's body from running, so a failed install is reported
  // with its output instead of as a string of missing files.
  void SetUp() override { ASSERT_EQ(install_.Status, 0) << install_.Output; }

  // Valid between SetUpTestSuite and TearDownTestSuite only, while scratch_ is set. The space in
  // the name tries out paths that need quoting.
  static fs::path Prefix() { return scratch_->Path() / "pre fix"; }

  static std::unique_ptr<TScratchDir> scratch_;
  static TRunResult install_;
};

std::unique_ptr<TScratchDir> InstallLayout::scratch_;
TRunResult InstallLayout::install_;

TEST_F(InstallLayout, PutsEveryFileInItsPlace) {
  struct TRow {
    const char* Path;
    bool Executable;
  };
  const TRow rows[] = {
      {"bin/quizrun", true},
      {"bin/quizrun-class", true},
      {"bin/quizmenu", true},
      {"bin/quizcheck", true},
      {"bin/quizconvert", true},
      {"bin/quizresults", true},
      {"bin/quizclass", true},
      {"bin/quizkit", true},
      {"bin/quizkit-class", true},
      {"share/applications/quizkit.desktop", false},
      {"share/applications/quizkit-class.desktop", false},
      {"share/icons/hicolor/64x64/apps/quizkit.png", false},
      {"share/man/man1/quizrun.1.gz", false},
      {"share/man/man1/quizrun-class.1.gz", false},
      {"share/man/man1/quizmenu.1.gz", false},
      {"share/man/man1/quizcheck.1.gz", false},
      {"share/man/man1/quizconvert.1.gz", false},
      {"share/man/man1/quizresults.1.gz", false},
      {"share/man/man1/quizclass.1.gz", false},
      {"share/man/man1/quizkit.1.gz", false},
      {"share/man/man1/quizkit-class.1.gz", false},
      {"share/doc/quizkit/teachers.md", false},
      {"share/doc/quizkit/copyright", false},
      {"share/doc/quizkit/changelog.Debian.gz", false},
      {"share/icons/hicolor/scalable/apps/quizkit.svg", false},
      {"share/lintian/overrides/quizkit", false},
  };
  for (const TRow& row : rows) {
    const fs::path path = Prefix() / row.Path;
    // Fatal, because the permissions and bytes read below need the file to exist.
    ASSERT_TRUE(fs::is_regular_file(path)) << row.Path;
    // The owner's execute bit decides; the check works both ways, so a manual page or icon marked
    // executable fails too.
    const bool executable =
        (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
    EXPECT_EQ(executable, row.Executable) << row.Path;
    if (fs::path(row.Path).extension() == ".gz") {
      const std::string gzip = ReadFile(path);
      // A gzip header takes 10 bytes, so after this check the fixed offsets below lie inside the
      // string.
      ASSERT_GE(gzip.size(), 10u) << row.Path;
      EXPECT_EQ(gzip.substr(0, 2), "\x1f\x8b") << row.Path << " is not gzip data";
      // A reproducible package: no time stamp (bytes 4 to 7) and no file name (flag 8).
      EXPECT_EQ(gzip.substr(4, 4), std::string(4, '\0')) << row.Path << " has a time stamp";
      EXPECT_EQ(gzip[3] & 0x08, 0) << row.Path << " holds a file name";
    }
  }
}

TEST_F(InstallLayout, InstallsTheWholeDemoKitUnchanged) {
  // The two listings are compared whole, so a missing, extra or altered file fails alike.
  EXPECT_EQ(DirectoryFiles(Prefix() / "share" / "quizkit" / "demo"), DirectoryFiles(DEMO_DIR));
}

TEST_F(InstallLayout, MenuEntryStartsQuizkitWithItsIcon) {
  const std::string entry = ReadFile(Prefix() / "share" / "applications" / "quizkit.desktop");
  // The line breaks around each entry tie it to a whole line: "\nExec=quizkit\n" is not satisfied
  // by "Exec=quizkit-class". The group header has no leading break because it may open the file.
  for (const char* line :
       {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Компьютерные тесты\n",
        "\nExec=quizkit\n", "\nIcon=quizkit\n", "\nCategories=Education;\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << "no line " << line;
  }
}

TEST_F(InstallLayout, TeachersEntryStartsTheClassServerInATerminal) {
  const std::string entry = ReadFile(Prefix() / "share" / "applications" / "quizkit-class.desktop");
  // Terminal=true gives the server's messages a window to appear in, as this entry starts a script
  // that prints them.
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n",
                           "\nName=Класс: наблюдение\n", "\nExec=quizkit-class\n",
                           "\nTerminal=true\n", "\nIcon=quizkit\n", "\nCategories=Education;\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << "no line " << line;
  }
}

TEST_F(InstallLayout, IconsAreThereAtEveryUsualSizeAndAsSvg) {
  for (uint32_t side : {16, 32, 48, 64, 128, 256}) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::string icon = ReadFile(Prefix() / "share/icons/hicolor" / size / "apps/quizkit.png");
    // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    ASSERT_GE(icon.size(), 24u) << size;
    EXPECT_EQ(icon.substr(0, 8), "\x89PNG\r\n\x1a\n") << size;
    // The PNG's header chunk: width and height at bytes 16 and 20, as the folder says.
    EXPECT_EQ(BigEndian32(icon, 16), side) << size;
    // Checked apart from the width, so an icon that is not square fails.
    EXPECT_EQ(BigEndian32(icon, 20), side) << size;
  }
  const std::string svg = ReadFile(Prefix() / "share/icons/hicolor/scalable/apps/quizkit.svg");
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg;
  EXPECT_NE(svg.find("viewBox=\"0 0 64 64\""), std::string::npos) << svg;
  EXPECT_TRUE(svg.ends_with("</svg>\n")) << svg;
}

TEST_F(InstallLayout, CopyrightIsMachineReadableAndTheChangelogNamesThisVersion) {
  const std::string copyright = ReadFile(Prefix() / "share/doc/quizkit/copyright");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  for (const char* field : {"\nFiles: *\n", "\nCopyright: ", "\nLicense: "}) {
    EXPECT_NE(copyright.find(field), std::string::npos) << "no field " << field;
  }
  // With -dc gzip writes the text to its output and leaves the installed file as it is.
  const TRunResult changelog = RunProgram(
      "/bin/gzip", {"-dc", (Prefix() / "share/doc/quizkit/changelog.Debian.gz").string()},
      {"PATH=/usr/bin:/bin"}, scratch_->Path());
  ASSERT_EQ(changelog.Status, 0) << changelog.Output;
  // The literals join at compile time. The dash after the version closes it: for a version 1.2 the
  // text must begin "quizkit (1.2-", so 1.2.1 would not pass.
  EXPECT_TRUE(changelog.Output.starts_with("quizkit (" QUIZKIT_VERSION "-")) << changelog.Output;
  // A line starting with a space and two dashes is the signature that closes an entry in a Debian
  // changelog.
  EXPECT_NE(changelog.Output.find("\n -- "), std::string::npos) << changelog.Output;
}

// Every paragraph of files is under the GPL, version 3 or later, whose text the
// paragraph of that licence finds where Debian keeps it; the root's LICENSE is that text.
TEST_F(InstallLayout, EverythingIsUnderTheGplThreeOrLater) {
  const std::string copyright = ReadFile(Prefix() / "share/doc/quizkit/copyright");
  EXPECT_EQ(copyright.find("rights reserved"), std::string::npos);
  size_t paragraphs = 0;
  for (size_t at = copyright.find("\nFiles: "); at != std::string::npos;
       at = copyright.find("\nFiles: ", at + 1)) {
    ++paragraphs;
    // A paragraph ends at a blank line. The length end + 1 - at keeps one line break, so a License
    // field on the last line still matches with its "\n". With no blank line after it, end is
    // npos, end + 1 wraps to 0 and the length becomes huge, so substr takes the rest of the file.
    const size_t end = copyright.find("\n\n", at);
    const std::string paragraph = copyright.substr(at, end + 1 - at);
    EXPECT_NE(paragraph.find("\nLicense: GPL-3+\n"), std::string::npos) << paragraph;
  }
  EXPECT_GE(paragraphs, 2u) << "the code and the demo kit";
  // The blank line in front singles out the licence's own paragraph; a License field inside a
  // Files paragraph has another field before it.
  EXPECT_NE(copyright.find("\n\nLicense: GPL-3+\n"), std::string::npos) << "no licence paragraph";
  EXPECT_NE(copyright.find("either version 3 of the License, or\n (at your option) any later"),
            std::string::npos);
  EXPECT_NE(copyright.find("\"/usr/share/common-licenses/GPL-3\""), std::string::npos);

  const std::string license = ReadFile(LICENSE_PATH);
  EXPECT_TRUE(
      license.starts_with("                    GNU GENERAL PUBLIC LICENSE\n"
                          "                       Version 3, 29 June 2007\n"))
      << license.substr(0, 200);
  EXPECT_NE(license.find("END OF TERMS AND CONDITIONS"), std::string::npos);
  // The comparison with the system's copy runs where that file is installed and is passed over
  // elsewhere.
  if (fs::exists("/usr/share/common-licenses/GPL-3")) {
    EXPECT_EQ(license, ReadFile("/usr/share/common-licenses/GPL-3"));
  }
}

TEST_F(InstallLayout, ProgramsCarryNoCommentSection) {
  for (const char* program : {"quizrun", "quizmenu", "quizcheck"}) {
    // LC_ALL=C keeps objdump's output untranslated.
    const TRunResult sections =
        RunProgram("/usr/bin/objdump", {"-h", (Prefix() / "bin" / program).string()},
                   {"PATH=/usr/bin:/bin", "LC_ALL=C"}, scratch_->Path());
    ASSERT_EQ(sections.Status, 0) << program << "\n" << sections.Output;
    // Shows that a section table was really printed; without it, empty output would pass the
    // .comment check below.
    EXPECT_NE(sections.Output.find(" .text "), std::string::npos) << sections.Output;
    EXPECT_EQ(sections.Output.find(" .comment "), std::string::npos) << program;
  }
}

TEST_F(InstallLayout, InstalledQuizkitFillsTheKitFromTheInstalledDemo) {
  // The installed launcher needs a display; a stub in its place shows where it ran.
  const fs::path launcher = Prefix() / "bin" / "quizmenu";
  // The real launcher is moved aside rather than overwritten, because the other tests use the same
  // install.
  const fs::path saved = Prefix() / "bin" / "quizmenu.real";
  fs::rename(launcher, saved);
  WriteFile(launcher, kStubLauncher);
  fs::permissions(launcher, fs::perms::owner_all, fs::perm_options::add);
  const fs::path home = scratch_->Path() / "home dir";
  const fs::path log = scratch_->Path() / "launcher.log";
  fs::create_directories(home);

  const TRunResult run =
      RunProgram(Prefix() / "bin" / "quizkit", {},
                 {"PATH=/usr/bin:/bin", "HOME=" + home.string(), "STUB_LOG=" + log.string()},
                 scratch_->Path());
  // The launcher is put back before anything is checked, and nothing between the swap and here can
  // leave the test early through an assertion.
  fs::remove(launcher);
  fs::rename(saved, launcher);

  EXPECT_EQ(run.Status, 0) << run.Output;
  // The stub prints its directory with links resolved, hence canonical, and pwd ends it with a
  // line break.
  EXPECT_EQ(ReadFile(log), fs::canonical(home / "quizkit").string() + "\n");
  EXPECT_EQ(DirectoryFiles(home / "quizkit"), DirectoryFiles(DEMO_DIR));
}

}  // namespace
