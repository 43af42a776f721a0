// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/JournalFile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/journal/RecordParser.h"
#include "platform/OutsideFile.h"
#include "platform/ReplaceFile.h"

namespace fs = std::filesystem;

namespace {

// "20240514T070307Z": the length of a record name's time.
constexpr size_t kStampLength = 16;

std::string TemporaryName(std::string_view recordName) {
  std::string name = ".";
  name.append(recordName).append(kTemporarySuffix);
  return name;
}

bool AllDigits(std::string_view text, bool hex) {
  return !text.empty() &&
         text.find_first_not_of(hex ? "0123456789abcdef" : "0123456789") == std::string_view::npos;
}

// The host and the process in a record's name, read from its end (a host may hold '-').
bool HostAndProcess(std::string_view name, std::string_view* host, long* pid) {
  if (!name.ends_with(kRecordExtension)) return false;
  name.remove_suffix(std::strlen(kRecordExtension));
  std::string_view parts[3];  // tag, serial, process
  for (int i = 0; i < 3; ++i) {
    const size_t dash = name.rfind('-');
    if (dash == std::string_view::npos) return false;
    parts[i] = name.substr(dash + 1);
    name = name.substr(0, dash);
  }
  if (!AllDigits(parts[0], true) || !AllDigits(parts[1], false) || !AllDigits(parts[2], false) ||
      parts[2].size() > 9) {
    return false;
  }
  if (name.size() <= kStampLength + 1 || name[kStampLength] != '-') return false;
  *host = name.substr(kStampLength + 1);
  *pid = std::stol(std::string(parts[2]));
  return true;
}

std::string ThisHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return RecordHostPart(name);
}

// Renames without ever replacing a file that is already there.
bool RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a link fails on an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  const int offset = static_cast<int>(local.tm_gmtoff / 60);
  const int magnitude = offset < 0 ? -offset : offset;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
  return std::string(text) + zone;
}

std::string RecordHostPart(std::string_view host) {
  std::string safeHost;
  for (const char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.';
    safeHost += plain ? c : '_';
  }
  if (safeHost.empty() || safeHost[0] == '.') safeHost = "_" + safeHost;
  return safeHost;
}

std::string RecordFileName(std::chrono::system_clock::time_point time, std::string_view host,
                           int64_t processId, int serial, uint32_t tag) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  char rest[48];
  std::snprintf(rest, sizeof rest, "-%lld-%d-%08x", static_cast<long long>(processId), serial,
                static_cast<unsigned>(tag));
  return std::string(stamp) + "-" + RecordHostPart(host) + rest + kRecordExtension;
}

bool WriteRecordFile(const fs::path& directory, const std::string& name, std::string_view bytes,
                     std::string* error) {
  return WriteFileReplacing(directory / name, directory / TemporaryName(name), bytes,
                            kRecordFileMode, error);
}

std::vector<TLeftoverRecord> RecoverLeftoverRecords(const fs::path& directory) {
  std::vector<TLeftoverRecord> leftovers;
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  if (error) return leftovers;
  const std::string thisHost = ThisHost();
  const std::time_t now = std::time(nullptr);
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const std::string name = entries->path().filename().string();
    if (!name.starts_with(".") || !name.ends_with(kTemporarySuffix)) continue;
    const std::string recordName = name.substr(1, name.size() - 1 - std::strlen(kTemporarySuffix));
    std::string_view host;
    long pid = 0;
    if (!HostAndProcess(recordName, &host, &pid)) continue;
    struct stat info {};
    if (::lstat(entries->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (now - info.st_mtime < kLeftoverAgeSeconds) continue;
    // Alive, or not ours to ask: its writer may still rename it.
    if (host == thisHost && pid > 0 &&
        (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) {
      continue;
    }
    TLeftoverRecord leftover;
    leftover.Temporary = entries->path();
    leftover.Record = directory / recordName;
    const TFileRead read = ReadOutsideFile(leftover.Temporary, kMaxRecordBytes);
    TJournalRecord record;
    std::string why;
    if (!read.Ok()) {
      leftover.Why = FileErrorWords(read.Error);
    } else if (ParseRecord(read.Bytes, false, &record, &why) != TParseResult::Ok) {
      leftover.Why = "запись не дописана: " + why;
    } else if (!RenameWithoutReplacing(leftover.Temporary, leftover.Record)) {
      leftover.Why = errno == EEXIST
                         ? std::string("запись с таким именем уже есть")
                         : std::string("не удалось переименовать: ") + std::strerror(errno);
    } else {
      leftover.Recovered = true;
    }
    leftovers.push_back(std::move(leftover));
  }
  return leftovers;
}
