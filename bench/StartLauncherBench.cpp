// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the launcher on a catalogue of 10,000 tests is to take at most 1.5 times
// as long as on a catalogue of one, and the runner at most 1.3 times as long as a bare
// Qt window: from the program start until the X server maps its window. Needs an X server of its
// own (QUIZKIT_X_DISPLAY, else DISPLAY), on which nothing else maps windows meanwhile.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchKits.h"
#include "bench/ProcessTimes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMapTimeoutMs = 20000;

const char* Display() {
  const char* display = std::getenv("QUIZKIT_X_DISPLAY");
  if (!display || !*display) display = std::getenv("DISPLAY");
  return display && *display ? display : nullptr;
}

// Waits for the next window to be mapped on the screen; false after the timeout.
bool WaitForMap(xcb_connection_t* connection) {
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      std::free(event);
      if (mapped) return true;
    }
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    if (::poll(&fd, 1, kMapTimeoutMs) <= 0) return false;
  }
}

void Drain(xcb_connection_t* connection) {
  xcb_flush(connection);
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
}

// One connection for the whole run, watching the root window for maps; null when
// there is no X server.
xcb_connection_t* Connection() {
  static xcb_connection_t* const connection = []() -> xcb_connection_t* {
    const char* display = Display();
    if (!display) return nullptr;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return nullptr;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return connection;
  }();
  return connection;
}

// Starts program in dir on the X server, again and again, timing each start until the
// server maps a window.
void TimeUntilMapped(benchmark::State& state, const char* program, const fs::path& dir) {
  xcb_connection_t* connection = Connection();
  if (!connection) {
    state.SkipWithError("no X server: set QUIZKIT_X_DISPLAY");
    return;
  }
  const char* display = Display();
  TXEnvironment environment(display);
  char* argv[] = {const_cast<char*>(program), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  for (auto _ : state) {
    Drain(connection);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, &actions, nullptr, argv, environment.Pointers()) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    const bool mapped = WaitForMap(connection);
    state.PauseTiming();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    state.ResumeTiming();
    if (!mapped) {
      state.SkipWithError("no window was mapped");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_StartLauncher(benchmark::State& state) {
  const fs::path kit = MakeCatalogueKit("startlauncher", state.range(0));
  TimeUntilMapped(state, QUIZMENU_PATH, kit);
  fs::remove_all(kit);
}

// The runner on the demo kit against a bare Qt window: its window is to be mapped within
// 1.3 times the bare one's time.
void BM_StartRunner(benchmark::State& state) {
  const fs::path kit =
      fs::temp_directory_path() / ("startrunner-bench-" + std::to_string(::getpid()));
  fs::create_directories(kit);
  for (const fs::directory_entry& entry : fs::directory_iterator(QUIZKIT_DEMO_DIR)) {
    if (entry.path().extension() == ".bmp")
      fs::copy_file(entry.path(), kit / entry.path().filename());
  }
  fs::copy_file(fs::path(QUIZKIT_DEMO_DIR) / "geograf.dat", kit / "tests.dat");
  // Another build of the runner may be compared: QUIZKIT_BENCH_QUIZRUN names it.
  const char* runner = std::getenv("QUIZKIT_BENCH_QUIZRUN");
  TimeUntilMapped(state, runner && *runner ? runner : QUIZRUN_PATH, kit);
  fs::remove_all(kit);
}
BENCHMARK(BM_StartRunner)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_StartBareWindow(benchmark::State& state) {
  TimeUntilMapped(state, BARE_WINDOW_PATH, fs::temp_directory_path());
}
BENCHMARK(BM_StartBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK(BM_StartLauncher)
    ->Arg(1)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
// A catalogue of a million tests must still show its window within half a second.
BENCHMARK(BM_StartLauncher)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}  // namespace

BENCHMARK_MAIN();
