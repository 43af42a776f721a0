// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What decides whether Qt can open a window: the platforms asked for and the displays
// the session names. Null for an unset variable.
struct TSessionEnvironment {
  const char* QpaPlatform = nullptr;     // QT_QPA_PLATFORM: "xcb", "wayland;xcb", ...
  const char* Display = nullptr;         // DISPLAY, for X
  const char* WaylandDisplay = nullptr;  // WAYLAND_DISPLAY, or the default socket if it exists
};

// True when no platform Qt would try can reach a display: every one is X or Wayland
// and neither names a display. Any other platform (offscreen, minimal, eglfs, vnc, ...)
// may work without one, so its case is left to Qt.
bool LacksDisplay(const TSessionEnvironment& environment);

// Guards the start of a graphical program, before and while its QApplication is made.
// Without a display, or when Qt's platform cannot start, the program says in Russian on
// standard error that it needs a graphical session and ends with status 1 (Qt's own
// end there is an abort with a core dump). Watches only until Started() or destruction.
class TGraphicalStart {
 public:
  // program names the program in the message. A platform given on the command line
  // (-platform, which Qt takes) is left to Qt: only its failure is caught.
  TGraphicalStart(const char* program, int argc, char** argv);
  ~TGraphicalStart();
  TGraphicalStart(const TGraphicalStart&) = delete;
  TGraphicalStart& operator=(const TGraphicalStart&) = delete;

  // The application is made: Qt's messages go where they went before.
  void Started();

 private:
  bool watching_ = false;
};
