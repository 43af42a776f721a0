// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// One run of a program, timed from outside.
struct TProcessTime {
  double WallSeconds = 0;
  double CpuSeconds = 0;  // user and system, to the microsecond
};

// Runs the program with these arguments, its standard output on /dev/null, and waits for
// it; negative times when it could not be started.
TProcessTime RunTimed(const std::string& program, const std::vector<std::string>& arguments);

// The median of the values (the mean of the middle two for an even count).
double Median(std::vector<double> values);

// A command to compare with others: the program and its arguments, and its times.
struct TTimedCommand {
  std::string Name;
  std::string Program;
  std::vector<std::string> Arguments;
  std::vector<double> Wall;
  std::vector<double> Cpu;
};

// Runs each command once untimed, then `rounds` times interleaved (the order turning
// each round, so none is always first), keeping every time.
void RunInterleaved(std::vector<TTimedCommand>* commands, int rounds);

// This process's environment for a program to be shown on an X server through Qt's own
// X connection (QT_QPA_PLATFORM=xcb), on the given display where one is named.
class TXEnvironment {
 public:
  explicit TXEnvironment(const char* display = nullptr);
  // The environment as execve and posix_spawn take it; valid while this lives.
  char** Pointers() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};
