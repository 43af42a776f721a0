// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/ShellOutput.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "tests/common/ScratchDir.h"

// Runs commands through the system shell and collects what they print, either from a pipe or,
// where both outputs and the status matter, from files in a scratch directory that goes when the
// call returns.
std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[256];
    while (const size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
    ::pclose(pipe);
  }
  return out;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds \' and reopens them:
  // it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TShellRun RunShell(const std::filesystem::path& directory, const std::string& commandLine) {
  const TScratchDir outputs;
  const std::filesystem::path out = outputs.Path() / "out";
  const std::filesystem::path err = outputs.Path() / "err";
  const std::string command = "cd " + ShellQuoted(directory.string()) + " && " + commandLine +
                              " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
  const int status = std::system(command.c_str());
  return TShellRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}
