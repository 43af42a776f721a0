// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/JournalFile.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/ReplaceFile.h"

namespace fs = std::filesystem;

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

namespace {

constexpr std::string_view kTemporaryPrefix = ".";

}  // namespace

std::string TemporaryRecordName(std::string_view name) {
  std::string temporary(kTemporaryPrefix);
  temporary.append(name).append(kTemporarySuffix);
  return temporary;
}

std::string RecordNameOfTemporary(std::string_view temporary) {
  if (temporary.size() <= kTemporaryPrefix.size() + std::string_view(kTemporarySuffix).size() ||
      !temporary.starts_with(kTemporaryPrefix) || !temporary.ends_with(kTemporarySuffix)) {
    return {};
  }
  temporary.remove_prefix(kTemporaryPrefix.size());
  temporary.remove_suffix(std::string_view(kTemporarySuffix).size());
  return std::string(temporary);
}

std::string ThisHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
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
  return WriteFileReplacing(directory / name, directory / TemporaryRecordName(name), bytes,
                            kRecordFileMode, error);
}
