#pragma once

#include <string>

// The standard output of a shell command, as it printed it; empty when it could not run.
std::string ShellOutput(const std::string& command);
