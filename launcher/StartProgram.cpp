// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/StartProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/RetryingIo.h"

extern char** environ;

namespace {

// The environment the program gets, built before the fork: after it, in a process
// with threads, only the plainest calls are safe.
std::vector<std::string> BuildEnvironment(const TEnvironment& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : extra) {
      if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
        replaced = true;
      }
    }
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

bool ReadAll(int fd, void* data, size_t count) {
  auto* bytes = static_cast<char*>(data);
  while (count > 0) {
    const ssize_t got = ReadRetrying(fd, bytes, count);
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

bool StartProgram(const std::filesystem::path& program,
                  const std::filesystem::path& workingDirectory, const TEnvironment& extra) {
  if (program.empty()) return false;
  for (const auto& [name, value] : extra) {
    // A name with '=' or a NUL anywhere would make another variable than meant.
    if (name.empty() || name.find_first_of("=\0", 0, 2) != std::string::npos ||
        value.find('\0') != std::string::npos) {
      return false;
    }
  }
  const std::string path = program.string();
  const std::string directory = workingDirectory.string();
  std::vector<std::string> environment = BuildEnvironment(extra);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string name = program.filename().string();
  char* argv[] = {name.data(), nullptr};

  // The grandchild reports a failed start through this pipe; a start closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // The runner is the grandchild: its parent ends at once, so the launcher never
    // leaves a finished runner behind as a zombie and never waits for one.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) ::_exit(1);
    if (grandchild > 0) ::_exit(0);
    int error = 0;
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      error = errno;
    } else {
      ::execve(path.c_str(), argv, envp.data());
      error = errno;
    }
    [[maybe_unused]] const ssize_t ignored = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  const bool failed = ReadAll(report[0], &error, sizeof error);
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !failed;
}
