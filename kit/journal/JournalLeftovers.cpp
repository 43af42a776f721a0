// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/JournalLeftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "kit/journal/JournalFile.h"
#include "kit/journal/RecordParser.h"
#include "platform/OutsideFile.h"

namespace fs = std::filesystem;

namespace {

// The writer of a record name "STAMP-HOST-PID-SERIAL-TAG.json": its host part and
// process id; none for a name of another shape.
struct TWriter {
  std::string_view Host;
  long long Pid = 0;
};

bool AllDigits(std::string_view text, bool hex) {
  return !text.empty() &&
         text.find_first_not_of(hex ? "0123456789abcdef" : "0123456789") == std::string_view::npos;
}

std::optional<TWriter> WriterOfRecord(std::string_view name) {
  // "20240514T070307Z": the length of a record name's time.
  constexpr size_t kStampLength = 16;
  if (!name.ends_with(kRecordExtension)) return std::nullopt;
  name.remove_suffix(std::strlen(kRecordExtension));
  // From the right: the tag, the serial, the process id; the host may hold dashes.
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    const size_t dash = name.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    field = name.substr(dash + 1);
    name = name.substr(0, dash);
  }
  if (!AllDigits(fields[0], true) || !AllDigits(fields[1], false) || !AllDigits(fields[2], false) ||
      fields[2].size() > 9) {
    return std::nullopt;
  }
  if (name.size() <= kStampLength + 1 || name[kStampLength] != '-') return std::nullopt;
  return TWriter{name.substr(kStampLength + 1), std::stoll(std::string(fields[2]))};
}

bool ProcessGone(long long pid) {
  if (pid <= 0 || pid == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A record ends with the closing brace of its object: a write cut short does not.
bool CutShort(const std::string& bytes) {
  const size_t end = bytes.find_last_not_of(" \t\r\n");
  return end == std::string::npos || bytes[end] != '}';
}

// Renames without ever replacing a record of the same name.
bool RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a link fails on an existing name as well.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

// Whether the temporary record is one to deal with now: in scope, old enough, and
// with its writer gone.
bool Abandoned(const fs::path& path, const TWriter& writer, const std::string& thisHost,
               const TLeftoverScope& scope) {
  const bool ours = writer.Host == thisHost;
  if (!ours && !scope.OtherHosts) return false;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
  if (scope.Now - changed <= kLeftoverAge) return false;
  return !ours || ProcessGone(writer.Pid);
}

// The record beside a leftover, when it is one written again in place by that user.
bool RewrittenRecord(const fs::path& path, const std::string& user, TJournalRecord* record) {
  if (user.empty()) return false;
  const TFileRead read = ReadOutsideFile(path, kMaxRecordBytes);
  std::string why;
  return read.Ok() && ParseRecord(read.Bytes, true, record, &why) == TParseResult::Ok &&
         record->User == user;
}

// A leftover beside a record written again in place: the run's newest record takes the
// record's place, anything else goes.
void TakeRewritten(const TJournalRecord& record, TLeftoverRecord* leftover) {
  const TFileRead read = ReadOutsideFile(leftover->Temporary, kMaxRecordBytes);
  TJournalRecord newer;
  std::string why;
  const bool newest = read.Ok() &&
                      ParseRecord(read.Bytes, true, &newer, &why) == TParseResult::Ok &&
                      newer.User == record.User && newer.Pupil == record.Pupil &&
                      newer.Test == record.Test && newer.Answers.size() >= record.Answers.size();
  if (newest && rename(leftover->Temporary.c_str(), leftover->Record.c_str()) == 0) {
    leftover->Recovered = true;
  } else if (unlink(leftover->Temporary.c_str()) == 0) {
    leftover->Removed = true;
  } else {
    leftover->Why = std::string("не удалось удалить: ") + std::strerror(errno);
  }
}

// A whole leftover goes into its place when that is free; one cut short goes where the
// scope says so.
void TakeAbandoned(const TLeftoverScope& scope, TLeftoverRecord* leftover) {
  const TFileRead read = ReadOutsideFile(leftover->Temporary, kMaxRecordBytes);
  TJournalRecord record;
  std::string why;
  if (!read.Ok()) {
    leftover->Why = FileErrorWords(read.Error);
  } else if (ParseRecord(read.Bytes, false, &record, &why) != TParseResult::Ok) {
    if (scope.RemoveCutShort && CutShort(read.Bytes) && unlink(leftover->Temporary.c_str()) == 0) {
      leftover->Removed = true;
    } else {
      leftover->Why = "запись не дописана: " + why;
    }
  } else if (!RenameWithoutReplacing(leftover->Temporary, leftover->Record)) {
    leftover->Why = errno == EEXIST
                        ? std::string("запись с таким именем уже есть")
                        : std::string("не удалось переименовать: ") + std::strerror(errno);
  } else {
    leftover->Recovered = true;
  }
}

}  // namespace

std::vector<TLeftoverRecord> RecoverLeftoverRecords(const fs::path& directory,
                                                    const TLeftoverScope& scope) {
  std::vector<TLeftoverRecord> leftovers;
  const std::string thisHost = RecordHostPart(scope.Host);
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  if (error) return leftovers;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const std::string name = RecordNameOfTemporary(entries->path().filename().string());
    if (name.empty()) continue;
    const std::optional<TWriter> writer = WriterOfRecord(name);
    if (!writer) continue;
    TLeftoverRecord leftover;
    leftover.Temporary = entries->path();
    leftover.Record = directory / name;
    TJournalRecord rewritten;
    if (RewrittenRecord(leftover.Record, scope.RewrittenBy, &rewritten)) {
      struct stat info {};
      if (lstat(leftover.Temporary.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      TakeRewritten(rewritten, &leftover);
    } else if (Abandoned(leftover.Temporary, *writer, thisHost, scope)) {
      TakeAbandoned(scope, &leftover);
    } else {
      continue;
    }
    leftovers.push_back(std::move(leftover));
  }
  return leftovers;
}
