// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/JournalFile.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/ReplaceFile.h"

namespace fs = std::filesystem;

// Makes and takes apart the times and file names of journal records, and writes a record under its
// name. RecordFileName builds the final name, WriteRecordFile derives the temporary one from it
// through TemporaryRecordName, and RecordNameOfTemporary undoes that step, so a leftover temporary
// leads back to its record. IsoSeconds reads the shape that IsoLocalTime writes. No state is kept
// between calls.
std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  const int offset = static_cast<int>(local.tm_gmtoff / 60);
  // The sign is split off first because division and remainder would both carry it: -210 minutes
  // gives '-', 3 and 30, so "-03:30".
  const int magnitude = offset < 0 ? -offset : offset;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
  return std::string(text) + zone;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".";

bool TwoDigits(const std::string& text, size_t at, int* value) {
  if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
      text[at + 1] > '9') {
    return false;
  }
  *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

}  // namespace

std::string TemporaryRecordName(std::string_view name) {
  std::string temporary(kTemporaryPrefix);
  temporary.append(name).append(kTemporarySuffix);
  return temporary;
}

std::string RecordNameOfTemporary(std::string_view temporary) {
  // The name must be longer than prefix and suffix together, so something is left between them and
  // the two cuts below cannot overlap.
  if (temporary.size() <= kTemporaryPrefix.size() + std::string_view(kTemporarySuffix).size() ||
      !temporary.starts_with(kTemporaryPrefix) || !temporary.ends_with(kTemporarySuffix)) {
    return {};
  }
  temporary.remove_prefix(kTemporaryPrefix.size());
  temporary.remove_suffix(std::string_view(kTemporarySuffix).size());
  return std::string(temporary);
}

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
  // The fields count years from 1900 and months from 0: the digit pairs 20 and 24 make 2024,
  // stored as 124, and May is stored as 4.
  utc.tm_year = century * 100 + year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm takes the fields as UTC, so an offset east of it is subtracted: 10:03:07+03:00 loses
  // 10800 seconds and becomes 07:03:07 UTC.
  const std::int64_t offset = (offsetHours * 60 + offsetMinutes) * 60;
  *seconds = static_cast<std::int64_t>(timegm(&utc)) - (iso[19] == '+' ? offset : -offset);
  return true;
}

std::string ThisHostName() {
  char name[256] = {};
  // One byte of the zeroed buffer is held back, so the name ends in a null even if the system cuts
  // it to fit without adding one.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string RecordHostPart(std::string_view host) {
  std::string safeHost;
  for (const char c : host) {
    // Bytes are judged one at a time, so a Cyrillic letter in UTF-8 becomes two underscores.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.';
    safeHost += plain ? c : '_';
  }
  // The host part is never empty: WriterOfRecord rejects a name with nothing between the time and
  // the process id.
  if (safeHost.empty() || safeHost[0] == '.') safeHost = "_" + safeHost;
  return safeHost;
}

std::string RecordFileName(std::chrono::system_clock::time_point time, std::string_view host,
                           int64_t processId, int serial, uint32_t tag) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  // The stamp has a fixed width of 16 characters, which WriterOfRecord counts on to find where the
  // host begins.
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  char rest[48];
  // These fields follow the host so that they can be split off from the right, as the host may
  // hold dashes of its own.
  std::snprintf(rest, sizeof rest, "-%lld-%d-%08x", static_cast<long long>(processId), serial,
                static_cast<unsigned>(tag));
  return std::string(stamp) + "-" + RecordHostPart(host) + rest + kRecordExtension;
}

bool WriteRecordFile(const fs::path& directory, const std::string& name, std::string_view bytes,
                     std::string* error) {
  // Both paths share one directory because a rename cannot cross from one file system to another.
  return WriteFileReplacing(directory / name, directory / TemporaryRecordName(name), bytes,
                            kRecordFileMode, error);
}
