// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's drawing and pointer handling on the demo pictures, offscreen:
// a whole paint of the question screen, a hover change, a move that changes nothing,
// and a whole answer with the verdict pause left out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <memory>

#include "runner/ui/MainWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr char kQuestion[] =
    "\xCA\xE0\xEA\xE0\xFF \xF0\xE5\xEA\xE0 \xF1\xE0\xEC\xE0\xFF \xE4\xEB\xE8\xED\xED\xE0\xFF "
    "\xE2 \xD0\xEE\xF1\xF1\xE8\xE8?";

// A kit on the demo pictures with a bank of four-answer questions.
fs::path MakeKit() {
  const fs::path kit = fs::temp_directory_path() / "quizkit-bench-runner";
  fs::remove_all(kit);
  fs::create_directories(kit);
  for (const auto& entry : fs::directory_iterator(QUIZKIT_DEMO_DIR)) {
    if (entry.path().extension() == ".bmp") fs::copy_file(entry.path(), kit / entry.path().filename());
  }
  std::ofstream bank(kit / "tests.dat", std::ios::binary);
  for (int i = 0; i < 50; ++i) {
    bank << kQuestion << " " << i << "\r\n4\r\n\xCB\xE5\xED\xE0\r\n\xCE\xE1\xFC\r\n"
         << "\xC5\xED\xE8\xF1\xE5\xE9\r\n\xC2\xEE\xEB\xE3\xE0\r\n\r\n";
  }
  return kit;
}

// The window the benchmarks share; main lets it go while the application still stands
// (a window outliving its application crashes on the way out).
std::unique_ptr<TMainWindow> gWindow;

TMainWindow& Window() {
  if (!gWindow) {
    static const fs::path kit = MakeKit();
    gWindow = std::make_unique<TMainWindow>(kit);
    gWindow->Pause = [](int) {};
    gWindow->show();
    QCoreApplication::processEvents();
  }
  return *gWindow;
}

void Move(TMainWindow& window, QPoint point) {
  QMouseEvent event(QEvent::MouseMove, point, window.mapToGlobal(point), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &event);
}

void Press(TMainWindow& window, QPoint point) {
  QMouseEvent event(QEvent::MouseButtonPress, point, window.mapToGlobal(point), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &event);
}

QPoint SlotCentre(const TMainWindow& window, int k) { return window.SlotPos[k] + QPoint(10, 10); }

void BM_PaintQuestionScreen(benchmark::State& state) {
  TMainWindow& window = Window();
  window.Run().StartRun();
  for (auto _ : state) window.Paint();
}
// Five repetitions, so the report carries their median.
BENCHMARK(BM_PaintQuestionScreen)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_HoverChange(benchmark::State& state) {
  TMainWindow& window = Window();
  window.Run().StartRun();
  int k = 0;
  for (auto _ : state) {
    Move(window, SlotCentre(window, k));
    k = 1 - k;
  }
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

void BM_MoveThatChangesNothing(benchmark::State& state) {
  TMainWindow& window = Window();
  window.Run().StartRun();
  Move(window, SlotCentre(window, 0));
  int d = 0;
  for (auto _ : state) {
    Move(window, SlotCentre(window, 0) + QPoint(d, 0));
    d = 1 - d;
  }
}
BENCHMARK(BM_MoveThatChangesNothing)->Unit(benchmark::kMicrosecond);

void BM_WholeAnswerWithoutPause(benchmark::State& state) {
  TMainWindow& window = Window();
  window.Run().StartRun();
  for (auto _ : state) {
    if (window.Run().Finished) window.Run().StartRun();
    Move(window, QPoint(5, 300));
    Move(window, SlotCentre(window, 0));
    Press(window, SlotCentre(window, 0));
  }
}
BENCHMARK(BM_WholeAnswerWithoutPause)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gWindow.reset();
  return 0;
}
