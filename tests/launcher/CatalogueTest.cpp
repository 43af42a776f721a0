// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/catalogue/Catalogue.h"
#include "tests/common/ScratchDir.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

// Only space and tab count as blank here. CR, LF, vertical tab, form feed and the byte 0xA0 stay
// even at the ends, so a trim built on isspace would fail these rows.
TEST(TrimLine, RemovesOnlySpacesAndTabsAtTheEnds) {
  const struct {
    std::string Line;
    std::string Trimmed;
  } cases[] = {
      {"", ""},
      {" \t \t", ""},
      {"  Title\t ", "Title"},
      {"\tTwo  words\t", "Two  words"},
      {"\xA0Title\xA0", "\xA0Title\xA0"},
      {" \n ", "\n"},
      {"\r", "\r"},
      {" \v\f ", "\v\f"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimLine(c.Line), c.Trimmed) << "[" << c.Line << "]";
}

// Lines that are not blank after trimming alternate between title and file name. A line ends at a
// CR, and one LF right after it is swallowed; any other LF is an ordinary byte of its line.
TEST(ReadCatalogue, PairsTitlesAndFileNames) {
  const std::string long300 = std::string(300, 'x');
  // In the row where a stray LF shifts the pairing, the lines are "A", "\n", "a.dat" and "B". The
  // LF alone is not blank, so it takes the place of the file name and "a.dat" becomes a title.
  // Cutting at 259 bytes comes before trimming: 259 spaces and "lost" leave a blank line, and "T"
  // is the first title.
  const struct {
    const char* Name;
    std::string Bytes;
    TLines Titles;
    TLines FileNames;
  } cases[] = {
      {"empty file", "", {}, {}},
      {"blank lines only", " \r\n\t\r\n\r\n  ", {}, {}},
      {"one entry, CR LF", "Title\r\nbank.dat\r\n", {"Title"}, {"bank.dat"}},
      {"lone CRs end lines", "A\ra.dat\rB\rb.dat", {"A", "B"}, {"a.dat", "b.dat"}},
      {"blank lines between title and name", "A\r\n\r\n \t \r\na.dat\r\n\r\n", {"A"}, {"a.dat"}},
      {"spaces and tabs trimmed, inner kept",
       " \tМоя  тема \t\r\n  my bank.dat  \r\n",
       {"Моя  тема"},
       {"my bank.dat"}},
      {"no-break space kept", "\xA0T\xA0\r\n\xA0\r\n", {"\xA0T\xA0"}, {"\xA0"}},
      {"stray LF starts the next line", "A\r\n\na.dat\r\n", {"A"}, {"\na.dat"}},
      {"line of a stray LF shifts the pairing",
       "A\r\n\n\r\na.dat\r\nB\r\n",
       {"A", "a.dat"},
       {"\n", "B"}},
      {"LF-only file is one line", "A\na.dat\nB\nb.dat\n", {"A\na.dat\nB\nb.dat\n"}, {}},
      {"Ctrl-Z inside a line",
       "A\r\na.d\x1A"
       "at\r\nB\r\nb.dat\r\n",
       {"A"},
       {"a.d"}},
      {"Ctrl-Z at the start",
       "\x1A"
       "A\r\na.dat\r\n",
       {},
       {}},
      {"no final line end", "A\r\na.dat", {"A"}, {"a.dat"}},
      {"final CR gives no empty line", "A\r\na.dat\r", {"A"}, {"a.dat"}},
      {"odd line count", "A\r\na\r\nB\r\nb\r\nC\r\n", {"A", "B", "C"}, {"a", "b"}},
      {"duplicates kept", "A\r\na\r\nA\r\na\r\n", {"A", "A"}, {"a", "a"}},
      {"long line cut at 259", long300 + "\r\nx.dat\r\n", {long300.substr(0, 259)}, {"x.dat"}},
      {"cut before trimming", std::string(259, ' ') + "lost\r\nT\r\nt\r\n", {"T"}, {"t"}},
      {"UTF-8 byte-order mark dropped", "\xEF\xBB\xBF\r\nA\r\na.dat\r\n", {"A"}, {"a.dat"}},
      {"NUL is an ordinary byte", "A\0B\r\na.dat\r\n"s, {"A\0B"s}, {"a.dat"}},
  };
  for (const auto& c : cases) {
    const TCatalogue catalogue = ReadCatalogue(c.Bytes);
    // The two lists may differ in length: an odd number of lines leaves the last title without a
    // file name.
    EXPECT_EQ(catalogue.Titles, c.Titles) << c.Name;
    EXPECT_EQ(catalogue.FileNames, c.FileNames) << c.Name;
  }
}

TEST(ReadCatalogue, TraceTellsWhereEachLineStood) {
  const std::string bytes = "\r\nA\r\n  \r\na.dat\rB\r\n" + std::string(270, 'b') +
                            "\r\n\x1A"
                            "C\r\n";
  TCatalogueTrace trace;
  const TCatalogue catalogue = ReadCatalogue(bytes, &trace);
  ASSERT_EQ(catalogue.Titles.size(), 2u);
  // Stops the test here on a wrong count, since the loop below indexes four entries.
  ASSERT_EQ(trace.Lines.size(), 4u);
  const TCatalogueLine expected[] = {
      {2, true, false}, {4, false, false}, {5, true, false}, {6, false, true}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(trace.Lines[i].Number, expected[i].Number) << i;
    EXPECT_EQ(trace.Lines[i].IsTitle, expected[i].IsTitle) << i;
    EXPECT_EQ(trace.Lines[i].Cut, expected[i].Cut) << i;
  }
  EXPECT_EQ(trace.CutLines, std::vector<int>{6});
  EXPECT_EQ(trace.CtrlZLine, 7);
  EXPECT_TRUE(trace.TextAfterCtrlZ);
  // DataEnd is the offset of the Ctrl-Z itself, so it equals the number of bytes before it.
  EXPECT_EQ(trace.DataEnd, static_cast<int64_t>(bytes.find('\x1A')));
  EXPECT_FALSE(trace.LfOnlyLineEnds);
}

// Only what stands before the Ctrl-Z decides LfOnlyLineEnds, and blanks and line ends behind it do
// not count as text. A CtrlZLine of 0 means that there is no Ctrl-Z.
TEST(ReadCatalogue, TraceFlagsLfOnlyFilesAndQuietCtrlZ) {
  const struct {
    const char* Name;
    std::string Bytes;
    bool LfOnly;
    int CtrlZLine;
    bool TextAfterCtrlZ;
  } cases[] = {
      {"LF-only", "A\na.dat\n", true, 0, false},
      {"CR LF", "A\r\na.dat\r\n", false, 0, false},
      {"LF behind the Ctrl-Z does not count", "A a.dat\x1A\n\n", false, 1, false},
      {"Ctrl-Z padding", "A\r\na\r\n\x1A \r\n", false, 3, false},
  };
  for (const auto& c : cases) {
    TCatalogueTrace trace;
    ReadCatalogue(c.Bytes, &trace);
    EXPECT_EQ(trace.LfOnlyLineEnds, c.LfOnly) << c.Name;
    EXPECT_EQ(trace.CtrlZLine, c.CtrlZLine) << c.Name;
    EXPECT_EQ(trace.TextAfterCtrlZ, c.TextAfterCtrlZ) << c.Name;
  }
}

class CatalogueFileTest : public ::testing::Test {
 protected:
  // Must stay declared before dir_, whose initializer asks it for the path.
  TScratchDir scratch_;
  fs::path dir_ = scratch_.Path();
};

TEST_F(CatalogueFileTest, ReadsUpToTheFirstCtrlZ) {
  const std::string bytes = "A\r\na.dat\r\n\x1A" + std::string(100000, 'z');
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before it is read.
  std::ofstream(dir_ / "TESTINFO.DAT", std::ios::binary) << bytes;
  const TCatalogueFile file = ReadCatalogueFile(dir_ / "TESTINFO.DAT");
  EXPECT_EQ(file.Result, TCatalogueRead::Read);
  // The 11 bytes are "A\r\n" (3), "a.dat\r\n" (7) and the Ctrl-Z. How far reading goes beyond it
  // is left open, as long as the whole file is not taken in.
  EXPECT_EQ(file.Bytes.substr(0, 11), bytes.substr(0, 11));
  EXPECT_LT(file.Bytes.size(), bytes.size());
}

TEST_F(CatalogueFileTest, MissingFileOrDirectoryCannotBeOpened) {
  fs::create_directories(dir_ / "dir");
  // A device never ends and a pipe without a writer would block the start.
  fs::create_symlink("/dev/zero", dir_ / "zero");
  // Asserted because without the pipe the "fifo" row would pass merely as a missing file.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const char* name : {"missing", "dir", "zero", "fifo"}) {
    const TCatalogueFile file = ReadCatalogueFile(dir_ / name);
    EXPECT_EQ(file.Result, TCatalogueRead::CannotOpen) << name;
    EXPECT_TRUE(file.Bytes.empty()) << name;
    // An error number is required in every row, even for the directory, which Linux would let a
    // plain open for reading succeed on.
    EXPECT_NE(file.Error, 0) << name;
  }
}

TEST_F(CatalogueFileTest, ReadErrorAfterOpenIsReported) {
  // /proc/self/mem opens, but reading its first page fails.
  fs::create_symlink("/proc/self/mem", dir_ / "TESTINFO.DAT");
  const TCatalogueFile file = ReadCatalogueFile(dir_ / "TESTINFO.DAT");
  // Kept apart from CannotOpen, so a caller can tell a file that failed while being read from one
  // that never opened.
  EXPECT_EQ(file.Result, TCatalogueRead::ReadError);
  EXPECT_NE(file.Error, 0);
  EXPECT_TRUE(file.Bytes.empty());
}

}  // namespace
