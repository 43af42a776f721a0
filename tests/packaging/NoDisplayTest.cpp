// SPDX-License-Identifier: GPL-3.0-or-later
// The graphical programs started where there is no display to show them on: a
// Russian message and status 1, never an abort. Which platforms need a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GraphicalSession.h"
#include "tests/common/ScratchDir.h"
#include "tests/packaging/RunProgram.h"

namespace {

// Starts the real quizrun and quizmenu with environments that offer no usable display, and
// separately calls LacksDisplay with made-up environments. The first test sees the outcome as a
// user would: this phrase, the particular reason and status 1. The second covers the decision
// behind the early message without starting a program, so it can also go through platforms that
// need no display.
constexpr char kNeedsSession[] = "программе нужен графический сеанс";

TEST(WithoutDisplay, TheProgramsSaySoAndEndWithStatusOne) {
  const TScratchDir scratch;
  struct TRow {
    const char* Case;
    std::vector<std::string> Env;
    const char* Says;
  };
  // No display at all is told before Qt starts; a display that cannot be reached is
  // told when Qt's platform gives up (":4095" has no server: Xvfb starts from :0 up).
  const TRow rows[] = {
      {"no display", {}, "дисплея нет"},
      {"X asked for, no display", {"QT_QPA_PLATFORM=xcb"}, "дисплея нет"},
      {"an empty DISPLAY", {"DISPLAY="}, "дисплея нет"},
      {"no X server there", {"DISPLAY=:4095", "QT_QPA_PLATFORM=xcb"}, "не удалось"},
      {"no Wayland server there",
       {"WAYLAND_DISPLAY=quizkit-none", "QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=/nonexistent"},
       "не удалось"},
  };
  for (const char* program : {QUIZRUN_PATH, QUIZMENU_PATH}) {
    for (const TRow& row : rows) {
      // A copy, since the rows are shared by both programs and the additions below must not pile
      // up in them.
      std::vector<std::string> env = row.Env;
      env.push_back("PATH=/usr/bin:/bin");
      env.push_back("HOME=" + scratch.Path().string());
      const TRunResult result = RunProgram(program, {}, env, scratch.Path());
      // An exact 1 also rules out a program that aborted.
      EXPECT_EQ(result.Status, 1) << program << ", " << row.Case << ":\n" << result.Output;
      EXPECT_NE(result.Output.find(kNeedsSession), std::string::npos)
          << program << ", " << row.Case << ":\n"
          << result.Output;
      // The reason tells the two paths apart: "дисплея нет" for a display that is not set, "не
      // удалось" for one that is set but can't be reached.
      EXPECT_NE(result.Output.find(row.Says), std::string::npos)
          << program << ", " << row.Case << ":\n"
          << result.Output;
    }
  }
}

TEST(WithoutDisplay, OnlyXAndWaylandWithoutTheirDisplaysLackOne) {
  struct TRow {
    const char* Platform;
    const char* Display;
    const char* Wayland;
    bool Lacks;
  };
  // nullptr stands for an unset variable and "" for one set to nothing; both count as no display.
  // A platform named outright needs its own display: "xcb" lacks one even with Wayland there. What
  // follows a colon, as in "xcb:nograb", doesn't change the answer. In a list one usable entry is
  // enough: "wayland;xcb" with DISPLAY ":1" does not lack a display, and "xcb;offscreen" never
  // needs one. A list with no names in it is judged like an unset one.
  const TRow rows[] = {
      {nullptr, nullptr, nullptr, true},
      {"", "", "", true},
      {nullptr, ":0", nullptr, false},
      {nullptr, nullptr, "wayland-1", false},
      {"xcb", nullptr, "wayland-1", true},
      {"xcb", ":1", nullptr, false},
      {"xcb:nograb", ":1", nullptr, false},
      {"wayland", ":1", nullptr, true},
      {"wayland-egl", nullptr, "wayland-0", false},
      {"wayland;xcb", ":1", nullptr, false},
      {"wayland;xcb", nullptr, nullptr, true},
      {"offscreen", nullptr, nullptr, false},
      {"minimal", nullptr, nullptr, false},
      {"xcb;offscreen", nullptr, nullptr, false},
      {"eglfs", nullptr, nullptr, false},
      {";", nullptr, nullptr, true},
  };
  for (const TRow& row : rows) {
    TSessionEnvironment environment;
    environment.QpaPlatform = row.Platform;
    environment.Display = row.Display;
    environment.WaylandDisplay = row.Wayland;
    // The brackets are needed because << binds tighter than ?:, and the "(unset)" because
    // streaming a null char pointer is undefined.
    EXPECT_EQ(LacksDisplay(environment), row.Lacks)
        << (row.Platform ? row.Platform : "(unset)") << " DISPLAY "
        << (row.Display ? row.Display : "(unset)") << " WAYLAND_DISPLAY "
        << (row.Wayland ? row.Wayland : "(unset)");
  }
}

}  // namespace
