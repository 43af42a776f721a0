// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizresults/ReadRecords.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "kit/journal/RecordParser.h"
#include "platform/OutsideFile.h"
#include "tools/quizresults/ShownText.h"

namespace fs = std::filesystem;

namespace {

// Reads two ASCII digits at a fixed place. The length is tested first, so a short text gives false
// instead of a read past its end, and value is set only on success.
bool TwoDigits(const std::string& text, size_t at, int* value) {
  if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
      text[at + 1] > '9') {
    return false;
  }
  *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

}  // namespace

// Works in two passes: the names are listed and sorted first, then each file is read, parsed and
// handed on. Each return of false comes before the second pass, so neither sink has been called by
// then. A bad file costs only itself.
bool ReadRecords(const fs::path& directory, bool withAnswers, const TRecordSink& take,
                 const TSkipSink& skipped) {
  std::error_code error;
  std::vector<std::string> names;
  fs::directory_iterator entries(directory, error);
  if (error) return false;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return false;
    std::string name = entries->path().filename().string();
    if (name.starts_with(".") || !name.ends_with(kRecordExtension)) continue;
    names.push_back(std::move(name));
  }
  // A directory is listed in no particular order; sorting the names is what gives the promised
  // order.
  std::sort(names.begin(), names.end());
  // The records are opened by name within the directory: a year of them is 100,000 files.
  const TOpenedFile folder(
      ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY), 0);
  if (folder.Fd() < 0) return false;

  std::string why;
  for (const std::string& name : names) {
    TRecordFile file;
    file.Path = directory / name;
    // Opened relative to the folder's descriptor, so the path is not looked up again for each
    // file. file.Path serves the messages and the sinks.
    TFileRead read = ReadOutsideFileAt(folder.Fd(), name, kMaxRecordBytes);
    if (!read.Ok()) {
      skipped(file.Path, FileErrorWords(read.Error));
      continue;
    }
    file.Owner = read.Stat.Owner;
    file.Modified = read.Stat.Modified;
    // A new record for each file, so nothing carries over from the one before, and take may move
    // from it freely.
    TJournalRecord record;
    const TParseResult parsed = ParseRecord(read.Bytes, withAnswers, &record, &why);
    // A school's year of records passes through here: none is held longer than it takes.
    std::string().swap(read.Bytes);
    if (parsed != TParseResult::Ok) {
      skipped(file.Path, why);
      continue;
    }
    take(record, file);
  }
  return true;
}

// Appends to records without clearing it first; when the directory cannot be read the list stays
// as it was.
bool ReadRecords(const fs::path& directory, bool withAnswers, std::vector<TJournalRecord>* records,
                 const TSkipSink& skipped) {
  return ReadRecords(
      directory, withAnswers,
      [records](TJournalRecord& record, const TRecordFile&) {
        records->push_back(std::move(record));
      },
      skipped);
}

// Checks the length and the separators before any digit, so the fixed positions below all exist. A
// time ending in "Z" is too short and is refused.
bool IsoSeconds(const std::string& iso, std::int64_t* seconds) {
  // "2024-05-14T10:03:07+03:00"
  if (iso.size() != 25 || iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' ||
      iso[16] != ':' || (iso[19] != '+' && iso[19] != '-') || iso[22] != ':') {
    return false;
  }
  int century = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int offsetHours = 0, offsetMinutes = 0;
  if (!TwoDigits(iso, 0, &century) || !TwoDigits(iso, 2, &year) || !TwoDigits(iso, 5, &month) ||
      !TwoDigits(iso, 8, &day) || !TwoDigits(iso, 11, &hour) || !TwoDigits(iso, 14, &minute) ||
      !TwoDigits(iso, 17, &second) || !TwoDigits(iso, 20, &offsetHours) ||
      !TwoDigits(iso, 23, &offsetMinutes)) {
    return false;
  }
  std::tm utc{};
  // tm counts years from 1900 and months from 0: century 20 and year 24 give 124, and May gives 4.
  utc.tm_year = century * 100 + year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // The fields were filled with local time, and timegm reads them as UTC whatever the machine's
  // time zone, so the offset must come off. For "2024-05-14T10:03:07+03:00" it is 10800 seconds:
  // 1715680987 becomes 1715670187, which is 07:03:07 UTC. A "-" offset is added instead.
  const std::int64_t offset = (offsetHours * 60 + offsetMinutes) * 60;
  *seconds = static_cast<std::int64_t>(timegm(&utc)) - (iso[19] == '+' ? offset : -offset);
  return true;
}

std::string OwnerName(uid_t owner) {
  // A journal's files belong to a class of pupils: each name is asked for once.
  static std::unordered_map<uid_t, std::string> names;
  const auto known = names.find(owner);
  if (known != names.end()) return known->second;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r returns 0 with found null when there is no such user, so both are tested. The name
  // lies in buffer and is copied before that goes away. A number used in place of a name is
  // remembered too.
  std::string name = getpwuid_r(owner, &entry, buffer, sizeof buffer, &found) == 0 && found
                         ? std::string(found->pw_name)
                         : std::to_string(owner);
  names.emplace(owner, name);
  return name;
}

std::string RecordWarning(const TJournalRecord& record, const TRecordFile& file,
                          const std::string& ownerName) {
  std::string warning;
  const auto add = [&warning](const std::string& text) {
    warning += (warning.empty() ? "" : "; ") + text;
  };
  if (ownerName != record.User) {
    add("файл принадлежит пользователю «" + ownerName + "», а записан от имени «" +
        ShownText(record.User) + "»");
  }
  std::int64_t finished = 0;
  // The comparison is strict: a file written exactly 900 seconds after the end passes, one second
  // more is reported. A Finished that IsoSeconds cannot read gives no finding about time.
  if (IsoSeconds(record.Finished, &finished) && file.Modified > finished + kLateWriteSeconds) {
    add("файл изменён после окончания теста");
  }
  return warning;
}

std::string FolderWarning(const fs::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  // Write permission for the group or for others matters only without the sticky bit: modes 0777
  // and 0770 are reported, 1777 and 0755 are not.
  if (!(info.st_mode & (S_IWGRP | S_IWOTH)) || (info.st_mode & S_ISVTX)) return {};
  return "в папку журнала могут писать все ученики, а бит sticky не стоит: любой ученик может "
         "удалить или подменить чужую запись (как настроить папку: quizresults --setup-folder)";
}
