// The window's share of opening a catalogue, in one process on the offscreen
// platform: building the form, reading the catalogue, showing and painting. The
// titles are decoded only for the rows on screen, so what grows with the catalogue
// is reading it; bench_startlauncher measures the whole program start against the
// target of 1.5 times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/Form1.h"

namespace fs = std::filesystem;

namespace {

// A kit directory whose catalogue holds count tests with Windows-1251 titles.
fs::path MakeKit(int64_t count) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("opencatalogue-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
  fs::create_directories(dir);
  std::ofstream out(dir / "TESTINFO.DAT", std::ios::binary);
  for (int64_t i = 0; i < count; ++i) {
    out << "\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF, \xF2\xE5\xEC\xE0 " << i << "\r\n"
        << "bank" << i << ".dat\r\n";
  }
  return dir;
}

void BM_OpenCatalogue(benchmark::State& state) {
  const fs::path kit = MakeKit(state.range(0));
  for (auto _ : state) {
    TLauncherSetup setup;
    setup.Directory = kit;
    setup.ErrorBox = [&](const QString&, const QString&) { state.SkipWithError("error box"); };
    TForm1 form(std::move(setup));
    form.show();
    while (!form.windowHandle() || !form.windowHandle()->isExposed()) {
      QCoreApplication::processEvents();
    }
    form.repaint();
  }
  fs::remove_all(kit);
}

BENCHMARK(BM_OpenCatalogue)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
