// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/CheckEncoding.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/CyrillicCodePage.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Enough of a file to tell its zero bytes' pattern.
constexpr size_t kSampleBytes = 64 * 1024;
// A UTF-8 file "but for a few bytes" holds at least this many valid letters above
// ASCII per byte that breaks it; a Windows-1251 file holds almost none.
constexpr size_t kValidPerBroken = 3;
// After this many breaking bytes with too few valid letters the file is Windows-1251.
constexpr size_t kEnoughBroken = 16;

constexpr char kSaveAgain[] =
    ": программы читают только Windows-1251 или UTF-8 и увидят в нём вместо вопросов "
    "бессмысленные знаки; откройте файл в редакторе и сохраните его заново в кодировке "
    "Windows-1251 или UTF-8 (не «Юникод» и не UTF-16)";

struct TWideMark {
  std::string_view Mark;
  const char* Name;
};
// UTF-32 LE first: its mark begins with UTF-16 LE's.
constexpr TWideMark kWideMarks[] = {{std::string_view("\xFF\xFE\0\0", 4), "UTF-32 LE"},
                                    {std::string_view("\0\0\xFE\xFF", 4), "UTF-32 BE"},
                                    {"\xFF\xFE", "UTF-16 LE"},
                                    {"\xFE\xFF", "UTF-16 BE"}};

// The length of the valid UTF-8 sequence of 2 to 4 bytes at i, or 0.
size_t Utf8SequenceAt(std::string_view bytes, size_t i) {
  for (size_t n = 2; n <= 4 && i + n <= bytes.size(); ++n) {
    if (IsValidUtf8(bytes.substr(i, n))) return n;
  }
  return 0;
}

// Where a file that is UTF-8 but for a few bytes breaks it; npos for any other file.
size_t FirstBrokenByte(std::string_view body, size_t* firstLetter) {
  size_t valid = 0;
  size_t broken = 0;
  size_t first = std::string_view::npos;
  *firstLetter = std::string_view::npos;
  for (size_t i = 0; i < body.size();) {
    if (static_cast<unsigned char>(body[i]) < 0x80) {
      ++i;
      continue;
    }
    if (const size_t length = Utf8SequenceAt(body, i); length != 0) {
      if (valid++ == 0) *firstLetter = i;
      i += length;
      continue;
    }
    if (broken++ == 0) first = i;
    if (broken >= kEnoughBroken && valid < kValidPerBroken * broken) return std::string_view::npos;
    ++i;
  }
  return broken > 0 && valid >= kValidPerBroken * broken ? first : std::string_view::npos;
}

// A few letters from a valid UTF-8 sequence on, for showing what they turn into.
std::string_view WordAt(std::string_view body, size_t start) {
  constexpr size_t kWordBytes = 24;
  size_t end = start;
  while (end < body.size() && end - start < kWordBytes) {
    const auto byte = static_cast<unsigned char>(body[end]);
    if (byte < 0x80) {
      if (byte <= ' ') break;
      ++end;
      continue;
    }
    const size_t length = Utf8SequenceAt(body, end);
    if (length == 0 || end + length - start > kWordBytes) break;
    end += length;
  }
  return body.substr(start, end - start);
}

// The first word of the bytes with three letters or more in this code page, as it
// reads there (in UTF-8) and as its bytes are.
std::pair<std::string, std::string_view> FirstWord(std::string_view sample, TCodePage page) {
  for (size_t i = 0; i < sample.size();) {
    size_t end = i;
    while (end < sample.size() && static_cast<unsigned char>(sample[end]) >= 0x80 &&
           IsRussianLetter(static_cast<unsigned char>(sample[end]), page)) {
      ++end;
    }
    if (end - i >= 3) {
      const std::string_view bytes = sample.substr(i, end - i);
      return {DecodeCodePage(bytes, page), bytes};
    }
    i = end + 1;
  }
  return {};
}

// The error for a file that reads as Russian in KOI8-R or CP866 and as nonsense in
// Windows-1251, the programs' reading; none for any other.
std::optional<std::string> OtherCyrillicEncoding(const std::string& file, std::string_view bytes) {
  const TCodePage page = GuessCodePage(bytes);
  if (page == TCodePage::Cp1251) return std::nullopt;
  const std::string name = CodePageName(page);
  std::string text = "файл сохранён в кодировке " + name +
                     ": программы читают только Windows-1251 или UTF-8 и покажут вместо "
                     "русских букв бессмыслицу";
  const auto [word, wordBytes] = FirstWord(bytes, page);
  if (!word.empty()) {
    text += " («" + word + "» станет " + Quote(wordBytes, TTextEncoding::Cp1251) + ")";
  }
  std::filesystem::path saved = file;
  saved.replace_filename(saved.stem().string() + "-1251" + saved.extension().string());
  text += "; сохраните файл заново в кодировке Windows-1251: в терминале командой «iconv -f " +
          name + " -t CP1251 " + file + " > " + saved.string() +
          "» (и замените файл новым), или в редакторе: откройте файл в кодировке " + name +
          " и сохраните его в кодировке Windows-1251 или UTF-8";
  return text;
}

}  // namespace

const char* WideEncodingName(std::string_view bytes) {
  for (const TWideMark& mark : kWideMarks) {
    if (bytes.starts_with(mark.Mark)) return mark.Name;
  }
  // No mark: text of letters and digits in these encodings has zero bytes in fixed
  // places (every space, digit and line end holds one), which no text file has.
  const std::string_view sample =
      bytes.substr(0, std::min(bytes.size(), kSampleBytes) & ~size_t{3});
  if (sample.size() < 8) return nullptr;
  std::array<size_t, 4> zeros{};
  for (size_t i = 0; i < sample.size(); ++i) {
    if (sample[i] == '\0') ++zeros[i % 4];
  }
  const size_t quads = sample.size() / 4;
  const auto most = [&](size_t count) { return count * 10 >= quads * 9; };
  const auto rare = [&](size_t count) { return count * 10 <= quads; };
  if (most(zeros[2]) && most(zeros[3]) && rare(zeros[0])) return "UTF-32 LE";
  if (most(zeros[0]) && most(zeros[1]) && rare(zeros[3])) return "UTF-32 BE";
  // UTF-16: the high bytes of Latin letters and of digits, spaces and line ends are 0,
  // those of Russian letters 4; the low bytes are neither but for a rare letter.
  std::array<size_t, 2> highs{};  // high bytes 0 or 4, if the high byte is even or odd
  std::array<size_t, 2> nulls{zeros[0] + zeros[2], zeros[1] + zeros[3]};
  for (size_t i = 0; i < sample.size(); ++i) {
    if (sample[i] == '\0' || sample[i] == '\4') ++highs[i % 2];
  }
  const size_t units = sample.size() / 2;
  const auto pattern = [&](size_t high) {
    const size_t low = 1 - high;
    return nulls[high] >= 4 && nulls[high] * 16 >= units && nulls[low] * 10 <= nulls[high] &&
           highs[high] * 10 >= units * 9;
  };
  if (pattern(1)) return "UTF-16 LE";
  if (pattern(0)) return "UTF-16 BE";
  return nullptr;
}

std::optional<TTextEncoding> CheckEncoding(const std::string& file, std::string_view bytes,
                                           char lineEnd, std::vector<TFinding>* findings) {
  if (const char* wide = WideEncodingName(bytes)) {
    findings->push_back(
        {file, 1, TLevel::Error, "файл сохранён в кодировке " + std::string(wide) + kSaveAgain});
    return std::nullopt;
  }
  const TTextEncoding encoding = DetectTextEncoding(bytes);
  if (encoding == TTextEncoding::Utf8) return encoding;
  const bool marked = bytes.starts_with(kByteOrderMark);
  const size_t bodyStart = marked ? kByteOrderMark.size() : 0;
  const std::string_view body = bytes.substr(bodyStart);
  size_t firstLetter = std::string_view::npos;
  size_t broken = FirstBrokenByte(body, &firstLetter);
  // With a mark even a file of broken bytes only was meant to be UTF-8.
  if (broken == std::string_view::npos && marked && !IsValidUtf8(body)) {
    broken = 0;
    for (;;) {
      const bool ascii = static_cast<unsigned char>(body[broken]) < 0x80;
      const size_t length = ascii ? 1 : Utf8SequenceAt(body, broken);
      if (length == 0) break;
      broken += length;
    }
  }
  if (broken == std::string_view::npos) {
    if (std::optional<std::string> other = OtherCyrillicEncoding(file, bytes)) {
      findings->push_back({file, 1, TLevel::Error, std::move(*other)});
    }
    return encoding;
  }
  const size_t offset = bodyStart + broken;
  const size_t lineStart = bytes.rfind(lineEnd, offset == 0 ? 0 : offset - 1);
  const size_t column =
      lineStart == std::string_view::npos || lineStart >= offset ? offset + 1 : offset - lineStart;
  const int line =
      1 + static_cast<int>(std::count(
              bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), lineEnd));
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(bytes[offset]);
  std::string text = marked ? "файл начинается с метки UTF-8, но " : "файл в UTF-8, но ";
  text += "байт " + std::to_string(column) + " этой строки (0x" + kHex[byte >> 4] +
          kHex[byte & 0xF] +
          ") — не UTF-8: из-за него программы покажут весь файл как "
          "Windows-1251";
  if (firstLetter != std::string_view::npos) {
    const std::string_view word = WordAt(body, firstLetter);
    text +=
        ", и " + Quote(word, TTextEncoding::Utf8) + " станет " + Quote(word, TTextEncoding::Cp1251);
  } else {
    text += ", и русские буквы станут нечитаемыми";
  }
  text += "; исправьте или удалите этот знак и сохраните файл целиком в UTF-8";
  findings->push_back({file, line, TLevel::Error, std::move(text)});
  return encoding;
}
