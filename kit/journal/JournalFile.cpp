#include "kit/journal/JournalFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Closes a descriptor and removes the temporary file unless the record was renamed.
struct TTemporary {
  int Fd = -1;
  std::string Path;
  ~TTemporary() {
    if (Fd >= 0) close(Fd);
    if (!Path.empty()) unlink(Path.c_str());
  }
};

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
  const std::string safeHost = RecordHostPart(host);
  char rest[48];
  std::snprintf(rest, sizeof rest, "-%lld-%d-%08x", static_cast<long long>(processId), serial,
                static_cast<unsigned>(tag));
  return std::string(stamp) + "-" + safeHost + rest + kRecordExtension;
}

bool WriteRecordFile(const std::filesystem::path& directory, const std::string& name,
                     std::string_view bytes, std::string* error) {
  const auto fail = [error](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  TTemporary temporary;
  const std::string target = (directory / name).string();
  const std::string path = (directory / ("." + name + ".tmp")).string();
  temporary.Fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (temporary.Fd < 0) return fail(path);
  temporary.Path = path;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(temporary.Fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(path);
    written += static_cast<size_t>(n);
  }
  // On the disk before the name: a power cut must not leave an empty record behind.
  if (fsync(temporary.Fd) != 0 && errno != EINVAL) return fail(path);
  if (close(temporary.Fd) != 0) {
    temporary.Fd = -1;
    return fail(path);
  }
  temporary.Fd = -1;
  if (rename(path.c_str(), target.c_str()) != 0) return fail(target);
  temporary.Path.clear();
  return true;
}
