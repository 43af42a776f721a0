// SPDX-License-Identifier: GPL-3.0-or-later
// Banks and catalogues saved in KOI8-R or CP866, as old Linux and DOS tests are, get an
// error naming the encoding; no Windows-1251 or UTF-8 file of the kit's own does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/common/KitFixture.h"
#include "tests/tools/ExpectFindings.h"
#include "tools/quizcheck/CheckBank.h"
#include "tools/quizcheck/CheckKit.h"

namespace fs = std::filesystem;

namespace {

// Where each Windows-1251 letter stands in another code page, as the code pages' own
// tables list them: а..я, then ё; capitals are one row apart.
struct TCodePage {
  const char* Name;
  std::array<unsigned char, 32> Small;  // а..я
  int CapitalOffset;                    // capital = small + this, for а..п and р..я apart
  int CapitalOffsetHigh;
  unsigned char SmallYo;
  unsigned char CapitalYo;
};

constexpr TCodePage kKoi8r = {"KOI8-R",
                              {0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB,
                               0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8,
                               0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1},
                              0x20,
                              0x20,
                              0xA3,
                              0xB3};
constexpr TCodePage kCp866 = {"CP866",
                              {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA,
                               0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5,
                               0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF},
                              -0x20,
                              -0x50,
                              0xF1,
                              0xF0};

// Windows-1251 bytes in another code page; what it lacks (dashes, quote marks) as '?'.
std::string Recode(const std::string& cp1251, const TCodePage& page) {
  std::string out;
  for (const char c : cp1251) {
    const auto byte = static_cast<unsigned char>(c);
    unsigned char to = byte;
    if (byte >= 0xE0) {
      to = page.Small[byte - 0xE0];
    } else if (byte >= 0xC0) {
      const int letter = byte - 0xC0;
      to = static_cast<unsigned char>(page.Small[letter] +
                                      (letter < 16 ? page.CapitalOffset : page.CapitalOffsetHigh));
    } else if (byte == 0xB8) {
      to = page.SmallYo;
    } else if (byte == 0xA8) {
      to = page.CapitalYo;
    } else if (byte >= 0x80) {
      to = '?';
    }
    out.push_back(static_cast<char>(to));
  }
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool IsDat(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  return extension == ".dat";
}

// Every bank and catalogue of the demo kit, the tests and the fuzzers' corpus.
std::vector<fs::path> KitFiles() {
  std::vector<fs::path> files;
  for (const char* dir : {"demo", "tests", "fuzz/corpus"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUIZKIT_SOURCE_DIR) / dir)) {
      if (entry.is_regular_file() && IsDat(entry.path())) files.push_back(entry.path());
    }
  }
  return files;
}

std::vector<TFinding> CheckBytes(const std::string& bytes) {
  std::vector<TFinding> findings;
  CheckBank("bank.dat", bytes, &findings);
  return findings;
}

bool NamesAnEncoding(const std::vector<TFinding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const TFinding& f) {
    return f.Text.find("KOI8-R") != std::string::npos || f.Text.find("CP866") != std::string::npos;
  });
}

TEST(OtherCyrillicEncoding, NoFileOfTheKitsOwnIsTakenForOne) {
  const std::vector<fs::path> files = KitFiles();
  ASSERT_GT(files.size(), 40u);
  for (const fs::path& file : files) {
    EXPECT_FALSE(NamesAnEncoding(CheckBytes(ReadFile(file)))) << file;
  }
  // Windows-1251 in capitals only reads as small letters in KOI8-R: still itself.
  std::string upper = ReadFile(fs::path(QUIZKIT_DEMO_DIR) / "geograf.dat");
  for (char& c : upper) {
    if (static_cast<unsigned char>(c) >= 0xE0) c = static_cast<char>(c - 0x20);
  }
  EXPECT_FALSE(NamesAnEncoding(CheckBytes(upper)));
}

TEST(OtherCyrillicEncoding, DemoBanksSavedInKoi8rOrCp866) {
  for (const char* bank : {"geograf.dat", "arifm.dat", "orfogr.dat"}) {
    const std::string cp1251 = ReadFile(fs::path(QUIZKIT_DEMO_DIR) / bank);
    for (const TCodePage* page : {&kKoi8r, &kCp866}) {
      const std::string row = std::string(bank) + " in " + page->Name;
      const std::vector<TFinding> findings = CheckBytes(Recode(cp1251, *page));
      const std::string iconv = std::string("iconv -f ") + page->Name + " -t CP1251 bank.dat";
      const std::vector<TFinding> errors = WithoutNotes(findings);
      ASSERT_FALSE(errors.empty()) << row;
      const TFinding& first = errors.front();
      EXPECT_EQ(first.Line, 1) << row;
      EXPECT_EQ(first.Level, TLevel::Error) << row;
      for (const std::string& words : {std::string("в кодировке ") + page->Name, iconv,
                                       std::string("bank-1251.dat"), std::string("бессмыслицу")}) {
        EXPECT_NE(first.Text.find(words), std::string::npos) << row << ": " << first.Text;
      }
    }
  }
}

// Forty questions of a few words each, over and over: too few of the alphabet's letters,
// and too evenly, for their frequencies alone to tell the code page.
std::string RepetitiveBank() {
  std::string utf8;
  for (int i = 1; i <= 40; ++i) {
    const std::string n = std::to_string(i);
    utf8 += "Вопрос " + n + ": какой ответ верный?\r\n4\r\n";
    for (const char* letter : {"А", "Б", "В", "Г"})
      utf8 += "ответ " + std::string(letter) + n + "\r\n";
    utf8 += "\r\n";
  }
  return EncodeCp1251(utf8);
}

TEST(OtherCyrillicEncoding, ShortRepetitiveBanksInKoi8rOrCp866) {
  const std::string cp1251 = RepetitiveBank();
  EXPECT_FALSE(NamesAnEncoding(CheckBytes(cp1251)));
  for (const TCodePage* page : {&kKoi8r, &kCp866}) {
    const std::vector<TFinding> errors = WithoutNotes(CheckBytes(Recode(cp1251, *page)));
    ASSERT_FALSE(errors.empty()) << page->Name;
    EXPECT_EQ(errors.front().Line, 1) << page->Name;
    EXPECT_NE(errors.front().Text.find(std::string("в кодировке ") + page->Name), std::string::npos)
        << errors.front().Text;
    EXPECT_NE(errors.front().Text.find("«Вопрос»"), std::string::npos) << errors.front().Text;
  }
}

TEST(OtherCyrillicEncoding, CatalogueSavedInKoi8r) {
  TKitFixture kit;
  // "Окружающий мир, 3 класс" and "Таблица умножения" in Windows-1251.
  const std::string titles =
      "\xCE\xEA\xF0\xF3\xE6\xE0\xFE\xF9\xE8\xE9 \xEC\xE8\xF0, 3 "
      "\xEA\xEB\xE0\xF1\xF1\r\nbank.dat\r\n"
      "\xD2\xE0\xE1\xEB\xE8\xF6\xE0 \xF3\xEC\xED\xEE\xE6\xE5\xED\xE8\xFF\r\nbank.dat\r\n";
  kit.Write("TESTINFO.DAT", Recode(titles, kKoi8r));
  kit.Write("bank.dat", "Q1\r\n2\r\nA\r\nB\r\n\r\n");
  ExpectFindings("catalogue in KOI8-R", CheckKit(kit.Dir()),
                 {{"TESTINFO.DAT", 1, TLevel::Error, {"в кодировке KOI8-R", "«Окружающий»"}}});
}

}  // namespace
