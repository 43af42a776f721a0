// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/Finding.h"

#include <algorithm>

namespace {

// Words findings for the author and sums them up as a line of counts and an exit status. Quote,
// CountWord and KitFileName help build a finding's parts; FormatFinding later joins the parts into
// one line, passing the file name and text through SafeText. Text taken from a kit is thus
// filtered twice, first by Quote as it enters a message and again when the message is formatted.
// The functions share no changing state.
constexpr const char* kLevelWords[] = {"ошибка", "предупреждение", "примечание"};
constexpr size_t kQuoteLetters = 40;
constexpr std::string_view kEllipsis = "…";

// Letters (code points) of a UTF-8 text, and where each starts.
std::vector<size_t> LetterStarts(std::string_view utf8) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a letter; any other byte starts one. "Бa" is D0 91 61,
    // so its starts are 0 and 2.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

}  // namespace

// The level's value is the index, so kLevelWords must keep the order of TLevel.
const char* LevelWord(TLevel level) { return kLevelWords[static_cast<int>(level)]; }

std::string SafeText(std::string_view bytes) {
  std::string safe;
  safe.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80) {
      // The longest valid UTF-8 sequence starting here, if any.
      size_t length = 0;
      // Stops at the first length that is valid, so one letter is taken at a time: in D0 B1 D0 B2
      // two bytes match before four are tried.
      for (size_t n = 2; n <= 4 && i + n <= bytes.size() && length == 0; ++n) {
        if (IsValidUtf8(bytes.substr(i, n))) length = n;
      }
      if (length != 0) {
        safe.append(bytes.substr(i, length));
        i += length;
        continue;
      }
    }
    if (byte >= 0x20 && byte < 0x7F) {
      safe.push_back(static_cast<char>(byte));
    } else if (byte == '\n') {
      safe.append("\\n");
    } else if (byte == '\r') {
      safe.append("\\r");
    } else if (byte == '\t') {
      safe.append("\\t");
    } else {
      // What remains is other control bytes, 0x7F and high bytes that begin no valid sequence.
      // Each becomes two hex digits, high half first: 0x1B gives \x1B.
      constexpr char kHex[] = "0123456789ABCDEF";
      safe.append("\\x").push_back(kHex[byte >> 4]);
      safe.push_back(kHex[byte & 0xF]);
    }
    ++i;
  }
  return safe;
}

std::string FormatFinding(const TFinding& finding) {
  return SafeText(finding.File) + ":" + std::to_string(finding.Line) + ": " +
         LevelWord(finding.Level) + ": " + SafeText(finding.Text);
}

// Picks the Russian noun form by the last digits: 1 and 21 take `one`, 2 to 4 and 22 take `few`,
// and 0, 5, 11 to 14 and 112 take `many`.
std::string CountWord(int64_t count, const char* one, const char* few, const char* many) {
  const int64_t n = count < 0 ? -count : count;
  const int64_t lastTwo = n % 100;
  const int64_t last = n % 10;
  const char* noun = many;
  if (last == 1 && lastTwo != 11) {
    noun = one;
  } else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) {
    noun = few;
  }
  return std::to_string(count) + " " + noun;
}

std::string FormatSummary(const std::vector<TFinding>& findings) {
  const auto count = [&](TLevel level) {
    return std::count_if(findings.begin(), findings.end(),
                         [level](const TFinding& f) { return f.Level == level; });
  };
  std::string summary =
      "итого: " + CountWord(count(TLevel::Error), "ошибка", "ошибки", "ошибок") + ", " +
      CountWord(count(TLevel::Warning), "предупреждение", "предупреждения", "предупреждений");
  // Errors and warnings are counted even at zero; notes are mentioned only when there are some.
  if (const auto notes = count(TLevel::Note); notes > 0) {
    summary += ", " + CountWord(notes, "примечание", "примечания", "примечаний");
  }
  return summary;
}

// The worst level decides: 2 for an error, 1 for a warning, 0 for notes alone or no findings.
int ExitStatus(const std::vector<TFinding>& findings) {
  int status = 0;
  for (const TFinding& finding : findings) {
    if (finding.Level == TLevel::Error) return 2;
    if (finding.Level == TLevel::Warning) status = 1;
  }
  return status;
}

std::string Quote(std::string_view bytes, TTextEncoding encoding, bool cut) {
  // The rest of a line cut inside a UTF-8 letter begins with the letter's last bytes:
  // they are left out, as its first bytes are at the end of a text cut there.
  bool cutBefore = false;
  if (encoding == TTextEncoding::Utf8) {
    while (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0xC0) == 0x80) {
      bytes.remove_prefix(1);
      cutBefore = true;
    }
  }
  // UTF-8 from here on, whatever the source encoding. In a cut text, replacement characters at the
  // end are dropped, and the ellipsis stands for them.
  std::string text = DecodeText(bytes, encoding);
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (cut && text.ends_with(kReplacement)) text.resize(text.size() - kReplacement.size());
  // One byte replaces one byte, so no letter shifts, and a line break cannot split the quotation.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  const std::vector<size_t> starts = LetterStarts(text);
  std::string quoted = "«";
  if (cutBefore) quoted.append(kEllipsis);
  if (starts.size() > kQuoteLetters) {
    // starts[40] is the byte where the 41st letter begins, so exactly 40 whole letters stay.
    // Either branch adds at most one closing ellipsis.
    quoted.append(text, 0, starts[kQuoteLetters]).append(kEllipsis);
  } else {
    quoted.append(text);
    if (cut) quoted.append(kEllipsis);
  }
  return quoted + "»";
}

std::string KitFileName(const std::filesystem::path& directory, const std::filesystem::path& path) {
  // Compares the paths as text, without touching the disk: in /kit, /kit/a.bmp becomes a.bmp,
  // while /other/b gives ../other/b and so keeps its full path. An empty result means no relative
  // form exists, and must be tested before begin() is read.
  const std::filesystem::path relative = path.lexically_relative(directory);
  // A catalogue may name a bank by its full path; it stays so.
  const bool outside = relative.empty() || (path.is_absolute() && *relative.begin() == "..");
  return outside ? path.string() : relative.string();
}
