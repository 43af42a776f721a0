// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// The standard output of a shell command, as it printed it; empty when it could not run.
std::string ShellOutput(const std::string& command);

// What a shell command did: its exit status (-1 when it did not exit normally) and what
// it wrote to its standard output and its standard error.
struct TShellRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Text quoted for the shell: taken as it is, whatever it holds.
std::string ShellQuoted(const std::string& text);

// Runs a shell command line in a directory, its two outputs caught in files of their own.
TShellRun RunShell(const std::filesystem::path& directory, const std::string& commandLine);
