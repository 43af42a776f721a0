// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/launcher/LauncherOnX.h"

#include <cstdlib>
#include <thread>

#include "tests/common/ShellOutput.h"

namespace fs = std::filesystem;

// Finds the launcher's processes and windows from outside, through /proc and xdotool, and polls
// until they appear. The condition is tested before the clock, so even a zero deadline gives it
// one try.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string Output(const std::string& command) {
  std::string out = ShellOutput(command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

pid_t ProcessOf(const fs::path& program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    // An unreadable link, as for a kernel thread or a process that just ended, is passed over.
    if (!error && exe == program)
      return static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
  }
  return 0;
}

std::string VisibleWindowOf(pid_t pid, const std::string& name) {
  // Without --all xdotool accepts a window matching either the process or the name. The name is a
  // regular expression, anchored to match the whole title.
  const std::string byName = name.empty() ? "" : " --all --name " + ShellQuoted("^" + name + "$");
  const std::string all =
      Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + byName + " 2>/dev/null");
  return all.substr(0, all.find('\n'));
}
