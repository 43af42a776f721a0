// SPDX-License-Identifier: GPL-3.0-or-later
// The examples of the teachers' guide are real files: the checker passes the correct
// ones and finds the mistakes that the guide shows on purpose.
//
// How the guide marks them: a line "<!-- check: NAME -->" directly above a fenced code
// block makes the block the file NAME of the guide's example kit; a line
// "<!-- check-mistake: NAME -->" makes it a broken NAME that replaces the correct one.
// The lines between the fences are the lines of the file, blank lines included.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/packaging/RunProgram.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCorrectMarker[] = "<!-- check: ";
constexpr char kMistakeMarker[] = "<!-- check-mistake: ";
constexpr char kMarkerEnd[] = " -->";
constexpr char kFence[] = "```";
constexpr char kCatalogueName[] = "TESTINFO.DAT";

constexpr int kCheckClean = 0;
constexpr int kCheckErrors = 2;

struct TExample {
  std::string File;
  bool Mistake = false;
  int Line = 0;  // of the marker in the guide
  std::vector<std::string> Lines;
};

std::vector<TExample> ReadExamples(const std::string& guide) {
  std::vector<std::string> lines;
  std::istringstream in(guide);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::vector<TExample> examples;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool correct = line.starts_with(kCorrectMarker);
    if (!correct && !line.starts_with(kMistakeMarker)) continue;
    TExample example;
    example.Mistake = !correct;
    example.Line = static_cast<int>(i + 1);
    const size_t begin = std::string(correct ? kCorrectMarker : kMistakeMarker).size();
    const size_t end = line.rfind(kMarkerEnd);
    EXPECT_TRUE(end != std::string::npos && end > begin) << "guide line " << i + 1 << ": " << line;
    if (end == std::string::npos || end <= begin) continue;
    example.File = line.substr(begin, end - begin);
    EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].starts_with(kFence))
        << "guide line " << i + 1 << ": no code block below the marker";
    size_t j = i + 2;
    for (; j < lines.size() && lines[j] != kFence; ++j) example.Lines.push_back(lines[j]);
    EXPECT_LT(j, lines.size()) << "guide line " << i + 1 << ": the code block is not closed";
    examples.push_back(example);
    i = j;
  }
  return examples;
}

// The inverse of the programs' Windows-1251 decoding, letter by letter (UTF-8 in).
class TCp1251Encoder {
 public:
  TCp1251Encoder() {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      letters_[DecodeCp1251(std::string(1, static_cast<char>(byte)))] = static_cast<char>(byte);
    }
  }

  // False when a letter has no Windows-1251 byte.
  bool Encode(const std::string& utf8, std::string* out) const {
    for (size_t i = 0; i < utf8.size();) {
      const unsigned char lead = static_cast<unsigned char>(utf8[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const std::string letter = utf8.substr(i, length);
      if (length == 1) {
        *out += letter;
      } else if (const auto found = letters_.find(letter); found != letters_.end()) {
        *out += found->second;
      } else {
        return false;
      }
      i += length;
    }
    return true;
  }

 private:
  std::map<std::string, char> letters_;
};

// How one copy of the example kit is written.
struct TKitEncoding {
  const char* Name;
  bool Cp1251;
  const char* BankLineEnd;  // the catalogue always needs CR LF
};

std::string FileBytes(const TExample& example, const TKitEncoding& encoding) {
  static const TCp1251Encoder encoder;
  const bool catalogue = example.File == kCatalogueName;
  const std::string lineEnd = catalogue ? "\r\n" : encoding.BankLineEnd;
  std::string bytes;
  for (const std::string& line : example.Lines) {
    if (encoding.Cp1251) {
      EXPECT_TRUE(encoder.Encode(line, &bytes))
          << "guide line " << example.Line << ": not Windows-1251: " << line;
    } else {
      bytes += line;
    }
    bytes += lineEnd;
  }
  return bytes;
}

// A kit of the demo pictures and the files given.
void MakeKit(const fs::path& dir, const std::map<std::string, std::string>& files) {
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(DEMO_DIR)) {
    if (entry.path().extension() == ".bmp")
      fs::copy_file(entry.path(), dir / entry.path().filename());
  }
  for (const auto& [name, bytes] : files) WriteFile(dir / name, bytes);
}

TRunResult Check(const fs::path& kit) {
  return RunProgram(QUIZCHECK_PATH, {kit.string()}, {"PATH=/usr/bin:/bin"}, kit);
}

class TeachersGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    examples_ = ReadExamples(ReadFile(GUIDE_PATH));
    for (const TExample& example : examples_) {
      if (example.Mistake) continue;
      EXPECT_EQ(correct_.count(example.File), 0u)
          << "guide line " << example.Line << ": a second correct " << example.File;
      correct_[example.File] = &example;
    }
  }

  std::vector<TExample> examples_;
  std::map<std::string, const TExample*> correct_;
  TScratchDir scratch_;
};

TEST_F(TeachersGuide, ShowsACatalogueABankAndAMistake) {
  EXPECT_TRUE(correct_.count(kCatalogueName)) << "no correct catalogue example";
  EXPECT_GE(correct_.size(), 2u) << "no correct bank example";
  bool mistake = false;
  for (const TExample& example : examples_) mistake = mistake || example.Mistake;
  EXPECT_TRUE(mistake) << "no example of a mistake";
}

TEST_F(TeachersGuide, CorrectExamplesPassTheCheck) {
  const TKitEncoding encodings[] = {
      {"Windows-1251, CR LF", true, "\r\n"},
      {"UTF-8, banks with LF", false, "\n"},
  };
  for (const TKitEncoding& encoding : encodings) {
    std::map<std::string, std::string> files;
    for (const auto& [name, example] : correct_) files[name] = FileBytes(*example, encoding);
    const fs::path kit = scratch_.Path() / encoding.Name;
    MakeKit(kit, files);
    const TRunResult check = Check(kit);
    EXPECT_EQ(check.Status, kCheckClean) << encoding.Name << "\n" << check.Output;
  }
}

TEST_F(TeachersGuide, MistakesAreFoundByTheCheck) {
  const TKitEncoding encoding = {"Windows-1251, CR LF", true, "\r\n"};
  int kits = 0;
  for (const TExample& mistake : examples_) {
    if (!mistake.Mistake) continue;
    ASSERT_TRUE(correct_.count(mistake.File))
        << "guide line " << mistake.Line << ": no correct " << mistake.File << " to replace";
    std::map<std::string, std::string> files;
    for (const auto& [name, example] : correct_) files[name] = FileBytes(*example, encoding);
    files[mistake.File] = FileBytes(mistake, encoding);
    const fs::path kit = scratch_.Path() / ("mistake " + std::to_string(++kits));
    MakeKit(kit, files);
    const TRunResult check = Check(kit);
    EXPECT_EQ(check.Status, kCheckErrors) << "guide line " << mistake.Line << "\n" << check.Output;
  }
}

}  // namespace
