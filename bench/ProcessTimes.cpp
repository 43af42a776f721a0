// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ProcessTimes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

// Starts programs with posix_spawn, times them from outside and gathers the figures for comparing
// commands. RunInterleaved passes each command through RunTimed and appends the times, which
// Median can then reduce to one figure. TXEnvironment stands apart: it builds a changed copy of
// environ, while RunTimed's children get environ as it is.
extern char** environ;

TProcessTime RunTimed(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number and leaves no child to wait for, so -1 marks a run
  // without times.
  if (spawned != 0) return {-1, -1};
  int status = 0;
  rusage usage{};
  // wait4 fills usage for this one child, where getrusage(RUSAGE_CHILDREN) would add up all the
  // runs so far.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return {wall.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  // Sorted values 1, 2, 3, 10 give middle = 2 and so (2 + 3) / 2 = 2.5.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void RunInterleaved(std::vector<TTimedCommand>* commands, int rounds) {
  for (TTimedCommand& command : *commands) RunTimed(command.Program, command.Arguments);
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < commands->size(); ++i) {
      // With three commands, round 1 runs them in the order 1, 2, 0.
      TTimedCommand& command = (*commands)[(i + static_cast<size_t>(round)) % commands->size()];
      const TProcessTime time = RunTimed(command.Program, command.Arguments);
      command.Wall.push_back(time.WallSeconds);
      command.Cpu.push_back(time.CpuSeconds);
    }
  }
}

TXEnvironment::TXEnvironment(const char* display) {
  const auto replaced = [display](std::string_view entry) {
    return entry.starts_with("QT_QPA_PLATFORM=") || (display && entry.starts_with("DISPLAY="));
  };
  for (char** e = environ; *e; ++e) {
    if (!replaced(*e)) entries_.emplace_back(*e);
  }
  if (display) entries_.push_back(std::string("DISPLAY=") + display);
  entries_.push_back("QT_QPA_PLATFORM=xcb");
  // Taken only once entries_ is complete: a later push_back could move the strings and leave these
  // pointers dangling.
  for (std::string& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}
