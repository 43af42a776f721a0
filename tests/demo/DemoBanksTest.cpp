// SPDX-License-Identifier: GPL-3.0-or-later
// The demo kit's banks and catalogue must load whole: a stray blank line or a wrong
// count silently drops every question after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/bank/KitBank.h"

namespace {

const std::filesystem::path kDemoDir = QUIZKIT_DEMO_DIR;
constexpr std::array<const char*, 3> kBanks = {"geograf.dat", "arifm.dat", "orfogr.dat"};
constexpr char kCatalogue[] = "TESTINFO.DAT";
constexpr size_t kMinQuestions = 40;
constexpr int32_t kMinAnswers = 2;
constexpr int32_t kMaxAnswers = 4;  // the runner has four answer slots
// The authors' own limit, well inside the 253 characters one read takes whole.
constexpr size_t kMaxLineBytes = 200;
constexpr char kLineEnd[] = "\r\n";
constexpr char kLastRecordEnd[] = "\r\n\r\n";

std::string ReadDemoFile(const char* name) {
  TFileRead file = ReadBankFile(kDemoDir / name);
  EXPECT_TRUE(file.Ok()) << name;
  return std::move(file.Bytes);
}

// Lines split at CR LF; the text after the last CR LF (empty in a good file) is left out.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (size_t at = bytes.find(kLineEnd); at != std::string_view::npos; at = bytes.find(kLineEnd)) {
    lines.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + 2);
  }
  return lines;
}

// True when the bytes hold high bytes and all of them form valid UTF-8: such a file was
// saved in the wrong code page, and the runner would show it as mojibake.
bool LooksLikeUtf8(std::string_view bytes) {
  bool high = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) continue;
    high = true;
    const int follow = (lead & 0xE0) == 0xC0   ? 1
                       : (lead & 0xF0) == 0xE0 ? 2
                       : (lead & 0xF8) == 0xF0 ? 3
                                               : -1;
    if (follow < 0 || i + follow >= bytes.size()) return false;
    for (int k = 1; k <= follow; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += follow;
  }
  return high;
}

// Checks what every kit text file must be: Windows-1251 text with CR LF line ends.
void ExpectKitText(const char* name, std::string_view bytes) {
  EXPECT_FALSE(LooksLikeUtf8(bytes)) << name << " is UTF-8, not Windows-1251";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << ": LF without CR at byte " << i;
    } else if (byte == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n')
          << name << ": lone CR at byte " << i;
    } else {
      // Control bytes (NUL, Ctrl-Z) cut lines or the file; 0x98 is no Windows-1251 letter.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x98) << name << ": byte " << int{byte} << " at " << i;
    }
  }
}

TEST(DemoBanks, LoadWhole) {
  for (const char* name : kBanks) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadDemoFile(name);
    ExpectKitText(name, bytes);
    ASSERT_TRUE(bytes.ends_with(kLastRecordEnd)) << "the last record needs its separator line";
    // Each record ends in exactly one empty separator line, and no other line is empty.
    size_t records = 0;
    for (std::string_view line : SplitLines(bytes)) {
      if (line.empty()) ++records;
      EXPECT_LE(line.size(), kMaxLineBytes) << line;
    }

    TBankTrace trace;
    const TBank bank = LoadBank(bytes, &trace);
    EXPECT_EQ(trace.Stop, TLoadStop::EndOfData) << "stopped at line " << trace.StopLine;
    EXPECT_TRUE(trace.CutLines.empty());
    EXPECT_TRUE(trace.NulLines.empty());
    EXPECT_EQ(bank.size(), records);
    EXPECT_GE(bank.size(), kMinQuestions);
  }
}

TEST(DemoBanks, EveryQuestionIsComplete) {
  for (const char* name : kBanks) {
    const TBank bank = LoadBank(ReadDemoFile(name));
    std::set<std::string> questions;
    for (size_t q = 0; q < bank.size(); ++q) {
      const TQuestion& question = bank[q];
      SCOPED_TRACE(std::string(name) + ", question " + std::to_string(q + 1) + ": " +
                   std::string(question.Text()));
      EXPECT_FALSE(question.Text().empty());
      EXPECT_GE(question.AnswerCount(), kMinAnswers);
      EXPECT_LE(question.AnswerCount(), kMaxAnswers);
      std::set<std::string_view> answers;
      for (int32_t a = 0; a < question.AnswerCount(); ++a) {
        EXPECT_FALSE(question.Answer(a).empty()) << "answer " << a + 1;
        // Two equal answers would make a wrong answer look right, or the reverse.
        EXPECT_TRUE(answers.insert(question.Answer(a)).second) << "answer " << a + 1 << " twice";
      }
      // The same question with the same answers twice is a pasting slip.
      std::string record(question.Text());
      for (std::string_view answer : answers) record.append("\n").append(answer);
      EXPECT_TRUE(questions.insert(record).second) << "record repeated";
    }
  }
}

// The spelling bank also shows authors the less common forms of the format.
TEST(DemoBanks, SpellingBankUsesCountTextAndTwoAnswers) {
  const std::string bytes = ReadDemoFile("orfogr.dat");
  const TBank bank = LoadBank(bytes);
  bool countWithText = false;
  for (std::string_view line : SplitLines(bytes)) {
    countWithText |= line.size() > 1 && line[0] >= '2' && line[0] <= '4' && line[1] == ' ';
  }
  EXPECT_TRUE(countWithText) << "no count line with text after the number";
  bool twoAnswers = false;
  for (const TQuestion& question : bank) twoAnswers |= question.AnswerCount() == 2;
  EXPECT_TRUE(twoAnswers) << "no question with two answers";
}

TEST(DemoCatalogue, IsKitTextNamingEveryBank) {
  const std::string bytes = ReadDemoFile(kCatalogue);
  ExpectKitText(kCatalogue, bytes);
  const std::vector<std::string_view> lines = SplitLines(bytes);
  for (const char* name : kBanks) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << name;
  }
}

}  // namespace
