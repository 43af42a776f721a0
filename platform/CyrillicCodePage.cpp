// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CyrillicCodePage.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/TextEncoding.h"

namespace {

// The upper halves of the code pages, from their published tables.
constexpr char16_t kKoi8rHigh[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,  // 80
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,  // 88
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,  // 90
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,  // 98
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  // A0
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  // A8
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  // B0
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  // B8
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // C0
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // C8
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // D0
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // D8
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // E0
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // E8
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // F0
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // F8
};
// CP866 0x80..0xAF are А..Я and а..п in order; 0xE0..0xEF р..я.
constexpr char16_t kCp866Symbols[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
};
constexpr char16_t kCp866Tail[16] = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

char32_t Cp866Char(unsigned char byte) {
  if (byte < 0xB0) return 0x0410 + (byte - 0x80);
  if (byte < 0xE0) return kCp866Symbols[byte - 0xB0];
  if (byte < 0xF0) return 0x0440 + (byte - 0xE0);
  return kCp866Tail[byte - 0xF0];
}

// Russian letters by their place in the alphabet, ё last, as the statistics count them.
constexpr int kAlphabet = 33;
constexpr int kYo = 32;
constexpr int kNoLetter = -1;
// How often each letter comes in Russian text, per thousand letters.
constexpr double kPerThousand[kAlphabet] = {80.1, 15.9, 45.4, 17.0, 29.8, 84.5,  9.4,  16.5, 73.5,
                                            12.1, 34.9, 44.0, 32.1, 67.0, 109.7, 28.1, 47.3, 54.7,
                                            62.6, 26.2, 2.6,  9.7,  4.8,  14.4,  7.3,  3.6,  0.4,
                                            19.0, 17.4, 3.2,  6.4,  20.1, 0.4};
// A byte above ASCII that is no letter: a dash or a quote mark now and then.
constexpr double kOtherPerThousand = 2.0;
// Only this much of a file is weighed: a few pages tell the code page.
constexpr size_t kSample = 256 * 1024;
// Fewer letters, or fewer of the alphabet's, are no Russian text to tell by.
constexpr size_t kEnoughLetters = 16;
constexpr int kEnoughDistinct = 10;
// Russian text has letters for nearly all its bytes above ASCII (dashes and quote
// marks are the rest); a reading that makes symbols of a quarter of them is wrong.
constexpr double kMostlyLetters = 0.9;
constexpr double kManySymbols = 0.25;
// How much likelier, per letter, the other reading must be when both give letters: in
// natural logarithms, about half of what a Windows-1251 text gains over its own
// reading as KOI8-R.
constexpr double kClearlyLikelier = 0.3;

int LetterIndex(char32_t c) {
  if (c == 0x0401 || c == 0x0451) return kYo;
  if (c >= 0x0410 && c <= 0x042F) return static_cast<int>(c - 0x0410);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<int>(c - 0x0430);
  return kNoLetter;
}

// What a sample of bytes becomes read in one code page.
struct TReading {
  double Likelihood = 0;  // mean log-likelihood of a byte above ASCII as Russian text
  size_t High = 0;        // bytes above ASCII
  size_t Letters = 0;
  size_t Lower = 0;  // small letters
  int Distinct = 0;  // letters of the alphabet met

  double LetterShare() const {
    return High == 0 ? 0 : static_cast<double>(Letters) / static_cast<double>(High);
  }
};

TReading Read(std::string_view sample, TCodePage page) {
  static const std::array<double, kAlphabet + 1> kWeights = [] {
    std::array<double, kAlphabet + 1> weights{};
    for (int i = 0; i < kAlphabet; ++i)
      weights[static_cast<size_t>(i)] = std::log(kPerThousand[i] / 1000);
    weights[kAlphabet] = std::log(kOtherPerThousand / 1000);
    return weights;
  }();
  TReading reading;
  std::array<bool, kAlphabet> met{};
  for (const char c : sample) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) continue;
    ++reading.High;
    const char32_t code = CodePageChar(byte, page);
    const int letter = LetterIndex(code);
    if (letter == kNoLetter) {
      reading.Likelihood += kWeights[kAlphabet];
      continue;
    }
    reading.Likelihood += kWeights[static_cast<size_t>(letter)];
    ++reading.Letters;
    reading.Lower += code >= 0x0430 ? 1 : 0;
    met[static_cast<size_t>(letter)] = true;
  }
  reading.Distinct = static_cast<int>(std::count(met.begin(), met.end(), true));
  if (reading.High > 0) reading.Likelihood /= static_cast<double>(reading.High);
  return reading;
}

// Whether `other` reads as Russian text where the programs' reading does not.
bool ClearlyBetter(const TReading& other, const TReading& programs) {
  if (other.Letters < kEnoughLetters || other.Distinct < kEnoughDistinct) return false;
  // Letters where Windows-1251 shows symbols: how a CP866 text looks, whatever its
  // letters' frequencies or case.
  if (other.LetterShare() >= kMostlyLetters && 1 - programs.LetterShare() >= kManySymbols) {
    return true;
  }
  // Letters in both readings: the likelier letters decide, and capitals throughout in
  // the programs' reading against small letters in the other (how a KOI8-R text looks;
  // a Windows-1251 text in capitals only is likelier as itself).
  return other.Likelihood >= programs.Likelihood + kClearlyLikelier &&
         other.Lower * programs.Letters > programs.Lower * other.Letters;
}

}  // namespace

const char* CodePageName(TCodePage page) {
  switch (page) {
    case TCodePage::Koi8r:
      return "KOI8-R";
    case TCodePage::Cp866:
      return "CP866";
    case TCodePage::Cp1251:
      break;
  }
  return "Windows-1251";
}

char32_t CodePageChar(unsigned char byte, TCodePage page) {
  if (byte < 0x80) return byte;
  switch (page) {
    case TCodePage::Koi8r:
      return kKoi8rHigh[byte - 0x80];
    case TCodePage::Cp866:
      return Cp866Char(byte);
    case TCodePage::Cp1251:
      break;
  }
  return Cp1251Char(byte);
}

bool IsRussianLetter(unsigned char byte, TCodePage page) {
  return LetterIndex(CodePageChar(byte, page)) != kNoLetter;
}

std::string DecodeCodePage(std::string_view bytes, TCodePage page) {
  if (page == TCodePage::Cp1251) return DecodeCp1251(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendUtf8(CodePageChar(static_cast<unsigned char>(c), page), &out);
  return out;
}

TCodePage GuessCodePage(std::string_view bytes) {
  const std::string_view sample = bytes.substr(0, kSample);
  const TReading programs = Read(sample, TCodePage::Cp1251);
  for (const TCodePage other : {TCodePage::Koi8r, TCodePage::Cp866}) {
    if (ClearlyBetter(Read(sample, other), programs)) return other;
  }
  return TCodePage::Cp1251;
}
