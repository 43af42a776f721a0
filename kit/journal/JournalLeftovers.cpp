// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/JournalLeftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/journal/JournalFile.h"
#include "platform/OutsideFile.h"

namespace {

constexpr char kTemporaryPrefix[] = ".";

// The writer's process id in a record name "STAMP-HOST-PID-SERIAL-TAG.json" whose host
// is this one; none for another host or a name of another shape.
std::optional<long long> ProcessOfRecord(std::string_view name, std::string_view host) {
  if (!name.ends_with(kRecordExtension)) return std::nullopt;
  name.remove_suffix(std::string_view(kRecordExtension).size());
  // From the right: the tag, the serial, the process id; the host may hold dashes.
  size_t end = name.size();
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    if (end == 0) return std::nullopt;
    const size_t dash = name.rfind('-', end - 1);
    if (dash == std::string_view::npos) return std::nullopt;
    field = name.substr(dash + 1, end - dash - 1);
    end = dash;
  }
  const size_t stampEnd = name.find('-');
  if (stampEnd == std::string_view::npos || stampEnd >= end) return std::nullopt;
  if (name.substr(stampEnd + 1, end - stampEnd - 1) != host) return std::nullopt;
  const std::string_view pid = fields[2];
  if (pid.empty() || pid.size() > 12) return std::nullopt;
  long long value = 0;
  for (const char c : pid) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool ProcessGone(long long pid) {
  if (pid <= 0 || pid == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A record ends with the closing brace of its object: a write cut short does not.
bool Complete(const std::string& bytes) {
  size_t end = bytes.find_last_not_of(" \t\r\n");
  return !bytes.empty() && bytes[0] == '{' && end != std::string::npos && bytes[end] == '}';
}

// Renames without ever replacing a record of the same name.
bool RenameIntoPlace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a link, then the temporary name goes.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

TLeftovers RestoreLeftoverRecords(const std::filesystem::path& directory, std::string_view host,
                                  std::chrono::system_clock::time_point now) {
  TLeftovers done;
  const std::string thisHost = RecordHostPart(host);
  std::error_code error;
  std::filesystem::directory_iterator entries(directory, error);
  if (error) return done;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const std::string file = entries->path().filename().string();
    if (!file.starts_with(kTemporaryPrefix) || !file.ends_with(kTemporarySuffix)) continue;
    const std::string name =
        file.substr(1, file.size() - 1 - std::string_view(kTemporarySuffix).size());
    const std::optional<long long> pid = ProcessOfRecord(name, thisHost);
    if (!pid) continue;
    const std::string path = entries->path().string();
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
    if (now - changed <= kLeftoverAge || !ProcessGone(*pid)) continue;
    const TFileRead read = ReadOutsideFile(path, kMaxRecordBytes);
    if (!read.Ok()) continue;
    if (!Complete(read.Bytes)) {
      if (unlink(path.c_str()) == 0) ++done.Removed;
      continue;
    }
    if (RenameIntoPlace(path, (directory / name).string())) ++done.Restored;
  }
  return done;
}
