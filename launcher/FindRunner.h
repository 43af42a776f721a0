// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

// The runners' program file names: the runner of the kit's tests, and the runner of a
// run on the class server.
inline constexpr std::string_view kRunnerName = "quizrun";
inline constexpr std::string_view kClassRunnerName = "quizrun-class";

// The runner to start: the executable of that name in the launcher's own directory,
// else the first one in the absolute directories of pathVariable (a PATH value).
// Relative and empty PATH entries are skipped, so a program that merely lies in the
// directory of the tests is never started. Empty when there is none.
std::filesystem::path FindRunner(const std::filesystem::path& launcherDirectory,
                                 std::string_view pathVariable,
                                 std::string_view name = kRunnerName);
