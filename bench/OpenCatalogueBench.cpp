// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "bench/BenchKits.h"

namespace fs = std::filesystem;

namespace {


void BM_OpenCatalogue(benchmark::State& state) {
  const fs::path kit = MakeCatalogueKit("opencatalogue", state.range(0));
  for (auto _ : state) {
    TLauncherSetup setup;
    setup.Directory = kit;
    setup.ErrorBox = [&](const QString&, const QString&) { state.SkipWithError("error box"); };
    TForm1 form(std::move(setup));
    form.FormCreate();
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
