// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/LessonFile.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <set>

#include "kit/journal/JournalFile.h"
#include "kit/journal/RecordFormat.h"
#include "kit/journal/Sha256.h"
#include "platform/OutsideFile.h"
#include "platform/ReplaceFile.h"

namespace {

// Turns a TLesson into checked text and back, and keeps that text as one file in the journal
// folder. LessonText writes one line an item and closes with a checksum. ParseLesson tests the
// frame and the checksum first, then takes each line through Fields and ParseItem, and last
// compares the seats with the next seat number. Escaped and Unescaped must stay inverses, and the
// seat fields written by LessonText must keep the positions ParseItem reads.
constexpr std::string_view kFirstLine = "quizclass-lesson 1";
constexpr std::string_view kCheck = "check\t";
// A seat number past this is no number this server gave.
constexpr int64_t kMaxSeatNumber = 1'000'000'000;
// The longest teacher key, and record file name, taken.
constexpr size_t kMaxKeyChars = 128;
constexpr size_t kMaxRunNameBytes = 255;

// Leaves no raw tab or line end in the text, so ParseLesson and Fields can cut at those bytes
// without knowing of escapes. The backslash is doubled too, or a pupil's own backslash followed by
// t would come back as a tab.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Takes only the four escapes that Escaped writes; any other letter after a backslash fails. On
// failure out holds the part read so far.
bool Unescaped(std::string_view text, std::string* out) {
  out->clear();
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\') {
      *out += text[k];
      continue;
    }
    // Steps onto the letter after the backslash; a backslash that ends the text has none.
    if (++k == text.size()) return false;
    switch (text[k]) {
      case '\\':
        *out += '\\';
        break;
      case 't':
        *out += '\t';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Empty fields are kept, so a seat without a leave run still has its nine fields, and even an
// empty line gives one field, which ParseItem relies on for f[0]. The views point into the line's
// own bytes and live no longer than they do.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

template <class T>
bool Number(std::string_view text, T low, T high, T* out) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole field: from_chars stops at the first odd character, so "12x" is
  // caught by end, and an empty field or " 12" by error. The output is left alone on failure.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  *out = value;
  return true;
}

bool Bit(std::string_view text, bool* out) {
  if (text != "0" && text != "1") return false;
  *out = text == "1";
  return true;
}

// Upper-case digits are refused.
bool IsHex(std::string_view text, size_t least, size_t most) {
  if (text.size() < least || text.size() > most) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Bit(bool value) { return value ? "1" : "0"; }

// One item line read into the lesson; false when it is none.
bool ParseItem(const std::vector<std::string_view>& f, TLesson* lesson) {
  const std::string_view item = f[0];
  if (f.size() == 2) {
    const std::string_view value = f[1];
    if (item == "lesson") {
      return Number<int32_t>(value, 1, std::numeric_limits<int32_t>::max(), &lesson->Id);
    }
    if (item == "started") {
      std::int64_t seconds = 0;
      // Stored before it is checked, as are the kit and key below; a false return therefore leaves
      // the bad value in the lesson.
      lesson->Started = std::string(value);
      return IsoSeconds(lesson->Started, &seconds);
    }
    if (item == "kit") {
      lesson->Kit = std::string(value);
      return IsHex(value, 64, 64);
    }
    if (item == "key") {
      lesson->Key = std::string(value);
      return IsHex(value, 16, kMaxKeyChars);
    }
    if (item == "accepting") return Bit(value, &lesson->Accepting);
    if (item == "ended") return Bit(value, &lesson->Ended);
    if (item == "next-seat") return Number<int64_t>(value, 1, kMaxSeatNumber, &lesson->NextSeat);
    if (item == "released") {
      std::string title;
      if (!Unescaped(value, &title)) return false;
      lesson->Released.push_back(std::move(title));
      return true;
    }
    return false;
  }
  if (item != "seat" || f.size() != 9) return false;
  TLessonSeat seat;
  // The chain stops at the first bad field. The push comes last, with the comma turning it into
  // true, so a seat read halfway never joins the list.
  return Number<int64_t>(f[1], 1, kMaxSeatNumber, &seat.Id) && Unescaped(f[2], &seat.Pupil) &&
         Unescaped(f[3], &seat.Class) && Unescaped(f[4], &seat.Test) && Bit(f[5], &seat.Leave) &&
         Unescaped(f[6], &seat.LeaveRun) &&
         (seat.LeaveRun.empty() || IsRunFileName(seat.LeaveRun)) &&
         Number<int32_t>(f[7], -1, std::numeric_limits<int32_t>::max(), &seat.PendingQuestion) &&
         Number<int32_t>(f[8], -1, std::numeric_limits<int32_t>::max(), &seat.PendingOrder) &&
         (lesson->Seats.push_back(std::move(seat)), true);
}

}  // namespace

// The line feed after each title keeps the borders in the hash: "ab", "c" and "a", "bc" would
// otherwise join to the same text. Order counts as well.
std::string KitFingerprint(const std::vector<std::string>& titles) {
  std::string joined;
  for (const std::string& title : titles) joined += title + '\n';
  return Sha256Hex(joined);
}

// With no slash and no leading dot, neither a path nor ".." passes, nor the lesson file's own
// name. The extension alone is no name either.
bool IsRunFileName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxRunNameBytes && name.front() != '.' &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name.ends_with(kRecordExtension) &&
         name.size() > std::string_view(kRecordExtension).size();
}

// Started, Kit and Key go out unescaped, so they must hold no tab or line end; ParseItem accepts
// just a time and lower-case hex there.
std::string LessonText(const TLesson& lesson) {
  std::string out(kFirstLine);
  out += '\n';
  out += "lesson\t" + std::to_string(lesson.Id) + '\n';
  out += "started\t" + lesson.Started + '\n';
  out += "kit\t" + lesson.Kit + '\n';
  out += "key\t" + lesson.Key + '\n';
  out += "accepting\t" + Bit(lesson.Accepting) + '\n';
  out += "ended\t" + Bit(lesson.Ended) + '\n';
  out += "next-seat\t" + std::to_string(lesson.NextSeat) + '\n';
  for (const std::string& title : lesson.Released) out += "released\t" + Escaped(title) + '\n';
  for (const TLessonSeat& seat : lesson.Seats) {
    out += "seat\t" + std::to_string(seat.Id) + '\t' + Escaped(seat.Pupil) + '\t' +
           Escaped(seat.Class) + '\t' + Escaped(seat.Test) + '\t' + Bit(seat.Leave) + '\t' +
           Escaped(seat.LeaveRun) + '\t' + std::to_string(seat.PendingQuestion) + '\t' +
           std::to_string(seat.PendingOrder) + '\n';
  }
  // Hashes everything so far, the last line feed included; ParseLesson must cut its body at the
  // same byte.
  const std::string check = Sha256Hex(out);
  return out + std::string(kCheck) + check + '\n';
}

bool ParseLesson(std::string_view text, TLesson* lesson, std::string* why) {
  *lesson = TLesson{};
  // The line feed in front makes the marker match only at the start of a line, and the last match
  // is taken as the check line.
  const size_t checkAt = text.rfind(std::string("\n") + std::string(kCheck));
  if (!text.starts_with(std::string(kFirstLine) + '\n') || checkAt == std::string_view::npos ||
      !text.ends_with('\n')) {
    *why = "это не файл урока или он оборван";
    return false;
  }
  // The +1 keeps the line feed before the check line in the body, as it was hashed.
  const std::string_view body = text.substr(0, checkAt + 1);
  // Runs to the very end of the text, so bytes added after the check line make the comparison fail
  // too.
  const std::string_view check = text.substr(checkAt + 1 + kCheck.size());
  if (check != Sha256Hex(body) + '\n') {
    *why = "контрольная сумма не сходится";
    return false;
  }
  // One flag for each name in required, so the two sizes must change together. "released" and
  // "seat" lines are not among them: they may repeat or be absent.
  bool seen[7] = {};
  const char* required[] = {"lesson", "started", "kit", "key", "accepting", "ended", "next-seat"};
  size_t start = kFirstLine.size() + 1;
  int lineNumber = 1;
  while (start < body.size()) {
    // A line feed is always found, since the body ends with one.
    const size_t end = body.find('\n', start);
    const std::string_view line = body.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const std::vector<std::string_view> fields = Fields(line);
    for (size_t k = 0; k < std::size(required); ++k) {
      if (fields[0] != required[k]) continue;
      if (seen[k]) {
        *why = "строка " + std::to_string(lineNumber) + " повторяет «" + required[k] + "»";
        return false;
      }
      seen[k] = true;
    }
    if (!ParseItem(fields, lesson)) {
      *why = "строка " + std::to_string(lineNumber) + " не понята";
      return false;
    }
  }
  for (size_t k = 0; k < std::size(required); ++k) {
    if (!seen[k]) {
      *why = std::string("нет строки «") + required[k] + "»";
      return false;
    }
  }
  // Done after all lines are read, because next-seat may stand anywhere among them. With next-seat
  // 4, seats 1 to 3 pass, while a seat 4 or a second seat 2 is refused.
  std::set<int64_t> ids;
  for (const TLessonSeat& seat : lesson->Seats) {
    if (!ids.insert(seat.Id).second || seat.Id >= lesson->NextSeat) {
      *why = "номер места " + std::to_string(seat.Id) + " повторяется или не выдан";
      return false;
    }
  }
  return true;
}

TLessonRead ReadLessonFile(const std::filesystem::path& journal, TLesson* lesson,
                           std::string* why) {
  const TFileRead read = ReadOutsideFile(journal / kLessonFileName, kMaxLessonBytes);
  // An absent file is told apart from a damaged one, and why is left unset for it.
  if (read.Error == TFileError::Missing) return TLessonRead::Missing;
  if (!read.Ok()) {
    *why = FileErrorWords(read.Error);
    return TLessonRead::Damaged;
  }
  return ParseLesson(read.Bytes, lesson, why) ? TLessonRead::Read : TLessonRead::Damaged;
}

bool WriteLessonFile(const std::filesystem::path& journal, const TLesson& lesson,
                     std::string* error) {
  // A server killed while writing leaves its temporary file, which would refuse the next.
  ::unlink((journal / kLessonTemporaryName).c_str());
  if (!WriteFileReplacing(journal / kLessonFileName, journal / kLessonTemporaryName,
                          LessonText(lesson), 0600, error)) {
    return false;
  }
  // The rename is a change to the folder, so until the folder is synced a power cut could bring
  // the old file back.
  if (!SyncDirectory(journal)) {
    *error = journal.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
