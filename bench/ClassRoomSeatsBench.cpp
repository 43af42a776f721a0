// SPDX-License-Identifier: GPL-3.0-or-later
// The class room's own memory per seat, without sockets: the demo kit's tests served to
// a class of pupils who have each joined and answered once, the heap in use measured
// before and after. What a seat costs the server beyond its connection (which
// bench_classload measures with it).
//
//   bench_classroomseats [PUPILS ...]   default: 30 300 1000
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "server/ClassRoom.h"

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> classes;
  for (int k = 1; k < argc; ++k) {
    const int pupils = std::atoi(argv[k]);
    if (pupils < 1 || pupils > 100000) {
      std::fprintf(stderr, "usage: bench_classroomseats [PUPILS ...]\n");
      return 2;
    }
    classes.push_back(pupils);
  }
  if (classes.empty()) classes = {30, 300, 1000};

  std::printf("%8s %12s\n", "pupils", "bytes/seat");
  for (const int pupils : classes) {
    std::vector<TServedTest> tests;
    if (!LoadServedTests(QUIZKIT_DEMO_DIR, &tests, nullptr)) {
      std::fprintf(stderr, "bench_classroomseats: no catalogue in %s\n", QUIZKIT_DEMO_DIR);
      return 1;
    }
    TClassRoom::TOptions options;
    options.Code = "1";
    options.Secret = "bench";
    options.Host = "bench";
    TClassRoom room(std::move(tests), std::move(options));
    const int32_t test = room.Tests().Tests.at(0).Id;
    const size_t before = HeapInUse();
    for (int k = 0; k < pupils; ++k) {
      const auto joined = room.Join({"1", "Ученик " + std::to_string(k), "7Б", test}, "pupil");
      if (!joined.Ok() || !room.Answer({joined.Reply.Token, 0, 0}).Ok()) {
        std::fprintf(stderr, "bench_classroomseats: pupil %d refused\n", k);
        return 1;
      }
    }
    const size_t after = HeapInUse();
    std::printf("%8d %12.0f\n", pupils,
                static_cast<double>(after - before) / static_cast<double>(pupils));
  }
  return 0;
}
