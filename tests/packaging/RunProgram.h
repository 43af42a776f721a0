// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// How a program run by the packaging tests ended.
struct TRunResult {
  int Status = -1;     // the exit status; -1 when it did not exit normally or could not start
  std::string Output;  // standard output and standard error, interleaved
};

// Runs program with args in directory, with exactly the environment env
// ("NAME=value" entries) and the sanitizers' options of the test itself, so that a
// sanitized program keeps its suppressions, and waits for it.
TRunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::filesystem::path& directory);
