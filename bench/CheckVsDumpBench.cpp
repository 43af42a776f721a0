// Checking a kit with a 50 MB bank against dumping that bank to /dev/null: the checker
// reads the bank with the same reader and may take at most 1.5 times as long. Both run
// as the real program, one process an iteration; the ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchKits.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr size_t kBankBytes = 50 * 1000 * 1000;
constexpr double kAllowedRatio = 1.5;

// A scratch kit: the demo pictures, a catalogue of one test and the big bank.
class TBigKit {
 public:
  TBigKit() : dir_(fs::temp_directory_path() / ("quizcheck-bench-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const fs::directory_entry& entry : fs::directory_iterator(QUIZKIT_DEMO_DIR)) {
      if (entry.path().extension() == ".bmp") {
        fs::copy_file(entry.path(), dir_ / entry.path().filename());
      }
    }
    std::ofstream(dir_ / "TESTINFO.DAT", std::ios::binary) << "Big\r\nbank.dat\r\n";
    std::ofstream(dir_ / "bank.dat", std::ios::binary) << MakeLargeBank(kBankBytes);
  }
  ~TBigKit() {
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

const TBigKit& Kit() {
  static const TBigKit kit;
  return kit;
}

// Runs quizcheck with its standard output on /dev/null; the CPU time it took, in
// seconds.
double RunQuizcheck(const std::vector<std::string>& arguments) {
  std::vector<char*> argv = {const_cast<char*>(QUIZCHECK_PATH)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QUIZCHECK_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Measure(benchmark::State& state, const std::vector<std::string>& arguments) {
  double cpu = 0;
  for (auto _ : state) cpu += RunQuizcheck(arguments);
  state.counters["child_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_CheckKit(benchmark::State& state) { Measure(state, {Kit().Dir().string()}); }
void BM_DumpBank(benchmark::State& state) {
  Measure(state, {"--dump", (Kit().Dir() / "bank.dat").string()});
}
BENCHMARK(BM_CheckKit)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpBank)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's wall and child CPU time for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Wall[run.benchmark_name()] = run.GetAdjustedRealTime();
      const auto cpu = run.counters.find("child_cpu_s");
      if (cpu != run.counters.end()) Cpu[run.benchmark_name()] = cpu->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Wall;
  std::map<std::string, double> Cpu;
};

double Ratio(const std::map<std::string, double>& times) {
  double check = 0, dump = 0;
  for (const auto& [name, time] : times) {
    if (name.starts_with("BM_CheckKit")) check = time;
    if (name.starts_with("BM_DumpBank")) dump = time;
  }
  return dump > 0 ? check / dump : 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Kit();  // the kit is made before anything is timed
  // The new bank is written out to disk before timing, not while the first benchmark
  // runs; and each program runs once untimed, so that neither is the first to start.
  ::sync();
  RunQuizcheck({Kit().Dir().string()});
  RunQuizcheck({"--dump", (Kit().Dir() / "bank.dat").string()});
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double wall = Ratio(reporter.Wall);
  const double cpu = Ratio(reporter.Cpu);
  std::printf("check / dump: %.2f wall, %.2f CPU (allowed %.1f)\n", wall, cpu, kAllowedRatio);
  return 0;
}
