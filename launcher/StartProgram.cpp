// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/StartProgram.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

extern char** environ;

namespace {

// The environment the program gets: the launcher's, with extra added or replacing.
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

// Collects a started program's end as soon as it comes, so that none stays behind as
// a zombie while the launcher runs; the launcher itself never waits for it.
void ReapWhenEnded(pid_t pid) {
  // Programs whose end could not be watched for: collected at the next start.
  static std::vector<pid_t> unwatched;
  std::erase_if(unwatched, [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
  // Through the system call: the C library of this release declares it for C alone.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0 || !QCoreApplication::instance()) {
    if (fd >= 0) ::close(fd);
    unwatched.push_back(pid);
    return;
  }
  auto* ended = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(ended, &QSocketNotifier::activated, ended, [ended, pid, fd] {
    ::waitpid(pid, nullptr, WNOHANG);
    ended->setEnabled(false);
    ::close(fd);
    ended->deleteLater();
  });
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

  // Spawned, not forked: a fork would first copy the whole launcher's memory map, for
  // nothing but an exec. The program leads a session of its own, as a started program
  // does.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  if (!directory.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  // A missing program, a program that cannot be run or a missing directory fails here.
  const int error = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv, envp.data());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  ReapWhenEnded(child);
  return true;
}
