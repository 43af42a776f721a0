// SPDX-License-Identifier: GPL-3.0-or-later
// The live view under a class of 300 simulated pupils, each answering every 2 seconds
// (ten times a real class's pace): the server's CPU time with the page watching against
// the same class unwatched, and the time from an answer to its cell changing on the page
// in headless chromium.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/common/HeadlessChromium.h"
#include "tests/live/LiveFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPupils = 300;
constexpr auto kAnswerEvery = 2s;
constexpr auto kPhase = 10s;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each pupil answers every kAnswerEvery, the class spread evenly over that time.
class TPace {
 public:
  TPace(TSimulatedClass& pupils) : class_(pupils), next_(kPupils) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPupils; ++i)
      next_[i] = start + std::chrono::milliseconds(kAnswerEvery) * i / kPupils;
  }
  // Answers all that are due; the last pupil who answered, or -1.
  int Drive() {
    const Clock::time_point now = Clock::now();
    int last = -1;
    for (int i = 0; i < kPupils; ++i) {
      if (next_[i] > now) continue;
      if (class_.Answer(i, (i + answers_) % 3 != 0)) ++answers_;
      // A pupil held up (while the browser starts) answers once and keeps his place in
      // the class's pace, not catching up in a burst: each answer must stay on the page
      // long enough to be seen, and the class stays spread over the two seconds.
      do {
        next_[i] += kAnswerEvery;
      } while (next_[i] <= now);
      last = i;
    }
    return last;
  }
  long Answers() const { return answers_; }

 private:
  TSimulatedClass& class_;
  std::vector<Clock::time_point> next_;
  long answers_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // The journal in memory: its writes to the disk are the class server's cost, which the
  // class load benchmark measures; here they would only hide the live view's.
  if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 0);
  QCoreApplication app(argc, argv);
  if (!THeadlessChromium::Installed()) {
    std::fprintf(stderr, "bench_liveview: %s is not installed\n", THeadlessChromium::kPath);
    return 1;
  }
  TLiveClass live(kPupils);
  TPace pace(live.Class);
  auto drive = [&pace] {
    pace.Drive();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  };

  // The class for one phase, the server's CPU time and answers counted. The browser is a
  // process of its own: its CPU is not the server's.
  struct TPhase {
    double Cpu = 0;
    long Answers = 0;
  };
  auto run = [&] {
    TPhase phase{CpuSeconds(), pace.Answers()};
    for (const Clock::time_point end = Clock::now() + kPhase; Clock::now() < end;) {
      drive();
      QThread::msleep(2);
    }
    return TPhase{CpuSeconds() - phase.Cpu, pace.Answers() - phase.Answers};
  };

  const TPhase unwatched = run();

  // The same class with the page open.
  TScratchDir profile;
  THeadlessChromium browser(profile.Path(), 1400, 1000);
  browser.SetIdle(drive);
  if (!browser.Open(live.Url.toStdString()) ||
      !browser.WaitFor("document.querySelectorAll('#seats tbody tr').length === 300", 10s)) {
    std::fprintf(stderr, "bench_liveview: the page did not open: %s\n", browser.Error().c_str());
    return 1;
  }
  const TPhase watched = run();

  // Answers timed to their cells: this process then also drives the browser, so its CPU
  // is not counted.
  std::vector<double> latencies;
  for (const Clock::time_point end = Clock::now() + kPhase; Clock::now() < end;) {
    int pupil = -1;
    while (pupil < 0) {
      pupil = pace.Drive();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const Clock::time_point answered = Clock::now();
    const std::string question = std::to_string(live.Class.Answered(pupil) + 1) + " из 35";
    const std::string cell = "document.querySelector('#seat-" +
                             std::to_string(live.Class.Seat(pupil)) +
                             " .question').textContent === '" + question + "'";
    if (live.Class.Finished(pupil)) continue;
    if (!browser.WaitFor(cell, 3s)) {
      std::fprintf(stderr, "bench_liveview: not shown: %s %s\n", cell.c_str(),
                   browser.Error().c_str());
      continue;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - answered).count());
  }
  std::sort(latencies.begin(), latencies.end());
  auto at = [&latencies](double share) {
    return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(share * (latencies.size() - 1))];
  };
  const double seconds = std::chrono::duration<double>(kPhase).count();
  std::printf("pupils %d, answers/s unwatched %.0f, watched %.0f\n", kPupils,
              unwatched.Answers / seconds, watched.Answers / seconds);
  std::printf("server CPU unwatched %.1f%%, watched %.1f%%: the live view %.1f%% of one core\n",
              100 * unwatched.Cpu / seconds, 100 * watched.Cpu / seconds,
              100 * (watched.Cpu - unwatched.Cpu) / seconds);
  std::printf("answer to cell changed (ms, %zu answers): median %.0f, p95 %.0f, max %.0f\n",
              latencies.size(), at(0.5), at(0.95), at(1.0));
  return 0;
}
