// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// What the tests that drive the real launcher on an X server share. The programs run on
// $DISPLAY; xdotool gives the input.

// Where the launcher draws on an unframed 570 x 406 window: inside the first title
// and the middle of the run button.
constexpr int kFirstTitleX = 100;
constexpr int kFirstTitleY = 20;
constexpr int kRunButtonX = 144 + 93 / 2;
constexpr int kRunButtonY = 358 + 33 / 2;

// Checks every 50 ms until done() holds, at most for the deadline; false when it never did.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The standard output of a shell command, without its last line feeds.
std::string Output(const std::string& command);

// The process running this very program file, 0 when there is none.
pid_t ProcessOf(const std::filesystem::path& program);

// The first visible window of the process, empty when it has none; with a name, the
// first of that title.
std::string VisibleWindowOf(pid_t pid, const std::string& name = {});
