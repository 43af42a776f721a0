// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Variables added to (or replacing those of) the launcher's environment.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// Starts program with no arguments but its own name, in workingDirectory, and returns
// at once: no shell reads anything, and the launcher never waits for the program or
// learns how it ends. The program gets the launcher's environment plus extra. False
// when it could not be started (missing, not executable, empty name, no such directory).
bool StartProgram(const std::filesystem::path& program,
                  const std::filesystem::path& workingDirectory, const TEnvironment& extra = {});
