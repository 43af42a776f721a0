// SPDX-License-Identifier: GPL-3.0-or-later
// Times a program's first whole frame from outside, on the X server: until a window of
// its own is mapped and covered by what it drew (the server's damage reports on that
// window add up to the whole of it), and the processor time it used by then (user and
// system, from wait4, in microseconds). Needs an X server (DISPLAY) on which nothing
// else maps windows meanwhile.
//   bench_firstframe start DIR PROGRAM
//     PROGRAM started in DIR: prints "WALL_US CPU_US", from the start to its first whole
//     frame.
//   bench_firstframe launch DIR LAUNCHER
//     LAUNCHER started in DIR, its first title chosen, then its run button clicked:
//     prints "WALL_US", from the click to the first whole frame of the runner it starts.
// Ends with status 1 and a line on the standard error when a step does not happen in
// time; every program it started is ended by its own process number.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ProcessTimes.h"

namespace {

constexpr int kStepTimeoutMs = 20000;
// Where the launcher draws on its unframed 570 x 406 window: inside the first title,
// and the middle of the run button.
constexpr int kFirstTitleX = 100;
constexpr int kFirstTitleY = 20;
constexpr int kRunButtonX = 144 + 93 / 2;
constexpr int kRunButtonY = 358 + 33 / 2;
// Time for the launcher to take in a click before the next one.
constexpr int kSettleMs = 300;

int64_t NowUs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_firstframe: %s\n", what);
  std::exit(1);
}

// One top-level window as the server reported it, and how much of it has been drawn.
struct TWindow {
  int Width = 0;
  int Height = 0;
  bool Mapped = false;
  std::vector<bool> Drawn;  // a pixel each, row by row
  int64_t DrawnCount = 0;
  bool Whole() const {
    return Mapped && Width > 0 && Height > 0 && DrawnCount == int64_t{Width} * Height;
  }
};

// The X server seen from outside: top-level windows as they are made, mapped and drawn.
class TScreenWatch {
 public:
  TScreenWatch() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) Fail("no X server: set DISPLAY");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (!damage || !damage->present) Fail("the X server has no DAMAGE extension");
    damageEvent_ = damage->first_event;
    free(xcb_damage_query_version_reply(
        connection_,
        xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    Sync();
  }
  ~TScreenWatch() { xcb_disconnect(connection_); }

  // Forgets every window seen so far and what is queued about them.
  void Forget() {
    Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
    windows_.clear();
  }

  // Waits for a window to be mapped and wholly drawn, of any process but `otherThan`
  // (as the window names its process); 0 after the timeout.
  xcb_window_t WaitForWholeFrame(pid_t otherThan = 0) {
    const int64_t deadline = NowUs() + int64_t{kStepTimeoutMs} * 1000;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const xcb_window_t whole = Take(event);
        free(event);
        if (whole != 0 && (otherThan == 0 || WindowPid(whole) != otherThan)) return whole;
      }
      const int64_t left = deadline - NowUs();
      if (left <= 0) return 0;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left / 1000) + 1);
    }
  }

  // Moves the pointer to a point of the window and, with click, presses and lets go
  // the first button there, as a user's hand would.
  void Pointer(xcb_window_t window, int x, int y, bool click) {
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, x, y), nullptr);
    if (!at) Fail("the window is gone");
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, at->dst_x,
                        at->dst_y, 0);
    free(at);
    if (click) {
      xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(connection_);
  }

  // The process that made the window, as it says in _NET_WM_PID; 0 when it does not say.
  pid_t WindowPid(xcb_window_t window) {
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, 11, "_NET_WM_PID"), nullptr);
    if (!atom || atom->atom == XCB_NONE) {
      free(atom);
      return 0;
    }
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    free(atom);
    pid_t pid = 0;
    if (property && xcb_get_property_value_length(property) == 4) {
      pid = static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(property)));
    }
    free(property);
    return pid;
  }

 private:
  // Waits until the server has handled every request sent so far.
  void Sync() {
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  // Takes in one event; the window it made whole, else 0.
  xcb_window_t Take(xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
      TWindow& window = windows_[created->window];
      Resize(window, created->width, created->height);
      // Raw rectangles: every drawing is reported, none need be acknowledged.
      xcb_damage_create(connection_, xcb_generate_id(connection_), created->window,
                        XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
      xcb_flush(connection_);
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
      if (auto it = windows_.find(configured->window); it != windows_.end()) {
        Resize(it->second, configured->width, configured->height);
      }
    } else if (type == XCB_MAP_NOTIFY) {
      const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (auto it = windows_.find(mapped->window); it != windows_.end()) {
        it->second.Mapped = true;
        if (it->second.Whole()) return mapped->window;
      }
    } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
      const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
      if (auto it = windows_.find(damage->drawable); it != windows_.end()) {
        TWindow& window = it->second;
        const bool before = window.Whole();
        const int right = std::min<int>(damage->area.x + damage->area.width, window.Width);
        const int bottom = std::min<int>(damage->area.y + damage->area.height, window.Height);
        for (int y = std::max<int>(damage->area.y, 0); y < bottom; ++y) {
          for (int x = std::max<int>(damage->area.x, 0); x < right; ++x) {
            const size_t at = static_cast<size_t>(y) * window.Width + x;
            if (!window.Drawn[at]) {
              window.Drawn[at] = true;
              ++window.DrawnCount;
            }
          }
        }
        if (!before && window.Whole()) return damage->drawable;
      }
    }
    return 0;
  }

  static void Resize(TWindow& window, int width, int height) {
    if (width == window.Width && height == window.Height) return;
    window.Width = width;
    window.Height = height;
    window.Drawn.assign(static_cast<size_t>(width) * height, false);
    window.DrawnCount = 0;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  uint8_t damageEvent_ = 0;
  std::map<xcb_window_t, TWindow> windows_;
};

// Starts the program in the directory on the X server the watch is on.
pid_t Start(const char* program, const char* dir) {
  TXEnvironment environment;
  char* argv[] = {const_cast<char*>(program), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program, &actions, nullptr, argv, environment.Pointers());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) Fail("cannot start the program");
  return pid;
}

// Ends a program this one started and gives the processor time it used, in microseconds.
int64_t End(pid_t pid) {
  ::kill(pid, SIGKILL);
  rusage usage{};
  ::wait4(pid, nullptr, 0, &usage);
  const auto us = [](const timeval& t) { return int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

void Sleep(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

int TimeStart(const char* dir, const char* program) {
  TScreenWatch watch;
  watch.Forget();
  const int64_t start = NowUs();
  const pid_t pid = Start(program, dir);
  const xcb_window_t window = watch.WaitForWholeFrame();
  const int64_t frame = NowUs();
  const int64_t cpu = End(pid);
  if (window == 0) Fail("no whole frame in time");
  std::printf("%lld %lld\n", static_cast<long long>(frame - start), static_cast<long long>(cpu));
  return 0;
}

int TimeLaunch(const char* dir, const char* launcher) {
  // The runner the launcher starts on its own is this program's to end, and to reap.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  TScreenWatch watch;
  watch.Forget();
  const pid_t pid = Start(launcher, dir);
  const xcb_window_t form = watch.WaitForWholeFrame();
  if (form == 0) {
    End(pid);
    Fail("no launcher window in time");
  }
  watch.Pointer(form, kFirstTitleX, kFirstTitleY, true);
  Sleep(kSettleMs);
  watch.Pointer(form, kRunButtonX, kRunButtonY, false);
  Sleep(kSettleMs);
  const int64_t click = NowUs();
  watch.Pointer(form, kRunButtonX, kRunButtonY, true);
  const xcb_window_t runner = watch.WaitForWholeFrame(pid);
  const int64_t frame = NowUs();
  const pid_t runnerPid = runner != 0 ? watch.WindowPid(runner) : 0;
  End(pid);
  if (runnerPid > 0) {
    ::kill(runnerPid, SIGKILL);
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
  }
  if (runner == 0) Fail("no runner frame in time");
  std::printf("%lld\n", static_cast<long long>(frame - click));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "start") == 0) return TimeStart(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "launch") == 0) return TimeLaunch(argv[2], argv[3]);
  std::fprintf(stderr, "usage: bench_firstframe start|launch DIR PROGRAM\n");
  return 2;
}
