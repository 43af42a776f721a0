// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/packaging/RunProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Runs a program in a forked child, collects both its output streams through one pipe and returns
// them with the exit status. The arrays for execve are built before the fork; afterwards the
// parent reads to end of file and then waits, because waiting first could hang on a child blocked
// by a full pipe.
constexpr int kCannotStart = 127;
constexpr const char* kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};

// The pointers lead into the strings themselves, so the vector must outlive the result unchanged;
// the final null ends the array for execve.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TRunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::filesystem::path& directory) {
  TRunResult result;
  int out[2];
  if (::pipe(out) != 0) return result;
  // Built before the fork: the child only calls what is safe there.
  std::vector<std::string> argStrings{program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<std::string> envStrings(env);
  for (const char* name : kSanitizerOptions) {
    if (const char* value = std::getenv(name)) envStrings.push_back(std::string(name) + "=" + value);
  }
  const std::vector<char*> argv = Pointers(argStrings);
  const std::vector<char*> envp = Pointers(envStrings);
  const std::string dir = directory.string();

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (::chdir(dir.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kCannotStart);
  }
  ::close(out[1]);
  char chunk[4096];
  ssize_t got;
  // read returns 0 once no process holds the write end, which is why the parent closed its own
  // copy above.
  while ((got = ::read(out[0], chunk, sizeof chunk)) > 0) {
    result.Output.append(chunk, static_cast<size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  return result;
}
