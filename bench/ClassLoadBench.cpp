// SPDX-License-Identifier: GPL-3.0-or-later
// A class of simulated pupils against a real quizclass on loopback, over TLS with one
// kept-alive connection each: the verdict's latency, failed requests, the server's
// memory per seat and its CPU time per answer, then the most answers a second it takes
// with p99 within 50 ms.
//
//   bench_classload [PUPILS,INTERVAL_MS ...]   default: 30,2000 300,2000 300,1000
//                                              300,750 300,500 300,250
//
// Each step starts a fresh server, connects the whole class at once, joins every pupil
// and then has each answer every INTERVAL_MS, the class spread evenly over it, for 12 s
// after 2 s of warming up. One line a step: answers a second, the verdict's latency
// (p50, p99, max), failed requests (their causes on standard error), the growth of the
// server's resident memory per seat, the server's CPU time (all its threads) per answer,
// and how long the whole class took to connect. The targets: 300 pupils every 2 s with
// p99 within 20 ms and nothing failed, at most 1 MB a seat.
//
// Each pupil machine has an address of its own (127.0.0.2, 127.0.0.3, ...), as in a
// class. The pupils' requests are written out by hand: the load tool only replays the
// messages, the server's own HTTP library parses them. The tool runs on the server's
// machine, in one thread that sleeps between events; on two cores it takes about as
// much CPU as the server, so the figures are the pair's, and the load average of the
// machine belongs beside them.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/RawHttp.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRoundSeconds = 12;
constexpr int kWarmUpSeconds = 2;
constexpr int kConnectMs = 30000;

struct TStep {
  int Pupils;
  int IntervalMs;
};

long ProcessKb(qint64 pid, const char* key) {
  QFile file(QString("/proc/%1/status").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith(key))
      return line.mid(static_cast<qsizetype>(strlen(key))).trimmed().split(' ')[0].toLong();
  }
  return 0;
}

double ProcessCpuSeconds(qint64 pid) {
  QFile file(QString("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = file.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  // utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
  return (fields[11].toDouble() + fields[12].toDouble()) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Failed requests by what went wrong.
using TFailures = std::map<std::string, int>;

// One pupil machine: its connection, its run and the answers it has timed.
class TPupil : public QObject {
 public:
  TPupil(int number, QString host, quint16 port, std::string code, std::vector<double>* latencies,
         TFailures* failures)
      : number_(number),
        host_(std::move(host)),
        port_(port),
        code_(std::move(code)),
        latencies_(latencies),
        failures_(failures) {
    socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket_.bind(QHostAddress(QString("127.0.%1.%2").arg(number / 250).arg(number % 250 + 2)));
    connect(&socket_, &QSslSocket::readyRead, this, [this] { Read(); });
    connect(&socket_, &QSslSocket::disconnected, this, [this] {
      if (busy_) ++(*failures_)["connection closed while waiting"];
      busy_ = false;
    });
    socket_.connectToHostEncrypted(host_, port_);
  }

  void Join() {
    Send(kRouteJoin, JoinRequestJson({code_, "Ученик " + std::to_string(number_), "7Б", 0}));
  }

  void AnswerNow() {
    if (busy_ || token_.empty()) return;
    if (screen_.Finished) {
      // The pupil takes the test again: joining a finished run's test begins a new run.
      Join();
      return;
    }
    timed_ = true;
    const int slot = static_cast<int>(random_() % std::max<size_t>(1, screen_.Answers.size()));
    Send(kRouteAnswer, AnswerRequestJson({token_, screen_.Answered, slot}));
  }

  bool Joined() const { return !token_.empty(); }
  bool Connected() const { return socket_.isEncrypted(); }

 private:
  void Send(const char* path, const std::string& body) {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      ++(*failures_)[socket_.state() == QAbstractSocket::UnconnectedState ? "not connected"
                                                                          : "still connecting"];
      return;
    }
    busy_ = true;
    in_.clear();
    clock_.start();
    socket_.write(PostBytes(path, body));
  }

  void Read() {
    in_ += socket_.readAll();
    const TRawHttpReply reply = ReadReply(in_);
    if (!reply.Whole) return;
    const std::string& body = reply.Body;
    busy_ = false;
    if (timed_) latencies_->push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    timed_ = false;
    if (!reply.Ok) {
      ++(*failures_)["HTTP " + reply.Status.toStdString() + " " + body];
      return;
    }
    TJoinReply join;
    TAnswerReply answer;
    if (ParseJoinReply(body, &join)) {
      token_ = join.Token;
      screen_ = join.Screen;
    } else if (ParseAnswerReply(body, &answer)) {
      screen_ = answer.Screen;
    } else if (!ParseScreen(body, &screen_)) {
      ++(*failures_)["reply not understood"];
    }
  }

  int number_;
  QString host_;
  quint16 port_;
  std::string code_;
  std::vector<double>* latencies_;
  TFailures* failures_;
  QSslSocket socket_;
  QByteArray in_;
  QElapsedTimer clock_;
  bool busy_ = false;
  bool timed_ = false;
  std::string token_;
  TClassScreen screen_;
  std::minstd_rand random_{42};
};

// Serves the pupils' sockets for ms, sleeping between events: the load tool shares the
// machine with the server, so it must not spin.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<TStep> steps;
  for (int k = 1; k < argc; ++k) {
    int pupils = 0, interval = 0;
    if (std::sscanf(argv[k], "%d,%d", &pupils, &interval) != 2 || pupils < 1 || pupils > 2000 ||
        interval < 10) {
      std::fprintf(stderr, "usage: bench_classload [PUPILS,INTERVAL_MS ...]\n");
      return 2;
    }
    steps.push_back({pupils, interval});
  }
  if (steps.empty())
    steps = {{30, 2000}, {300, 2000}, {300, 1000}, {300, 750}, {300, 500}, {300, 250}};

  const fs::path scratch =
      fs::temp_directory_path() / ("quizkit-classload-" + std::to_string(getpid()));
  fs::create_directories(scratch / "home");
  fs::copy(QUIZKIT_DEMO_DIR, scratch / "kit", fs::copy_options::recursive);
  fs::create_directories(scratch / "kit" / "results");

  std::printf("%8s %9s %10s %9s %9s %9s %8s %11s %12s %10s\n", "pupils", "every ms", "answers/s",
              "p50 ms", "p99 ms", "max ms", "failed", "KB/seat", "CPU us/ans", "connect s");
  for (const TStep& step : steps) {
    // A fresh server each round, so the memory of its seats is its own.
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString((scratch / "home").string()));
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("QUIZKIT_RESULTS");
    fs::remove_all(scratch / "kit" / "results");
    fs::create_directories(scratch / "kit" / "results");
    server.setProcessEnvironment(environment);
    server.start(QUIZCLASS_PATH, {"--listen", "127.0.0.1", "--port", "0",
                                  QString::fromStdString((scratch / "kit").string())});
    QString output;
    QElapsedTimer started;
    started.start();
    while (started.elapsed() < 10000 && !output.contains("Код класса")) {
      server.waitForReadyRead(100);
      output += QString::fromUtf8(server.readAllStandardOutput());
    }
    const qsizetype at = output.indexOf("127.0.0.1:");
    const quint16 port = static_cast<quint16>(output.mid(at + 10, 5).trimmed().toUShort());
    const std::string code = output.mid(output.indexOf("Код класса: ") + 12, 6).toStdString();
    const qint64 pid = server.processId();
    Wait(300);
    const long rssBefore = ProcessKb(pid, "VmRSS:");

    std::vector<double> latencies;
    TFailures failures;
    std::vector<std::unique_ptr<TPupil>> pupils;
    for (int k = 0; k < step.Pupils; ++k) {
      pupils.push_back(std::make_unique<TPupil>(k, "127.0.0.1", port, code, &latencies, &failures));
    }
    // The whole class connects at once, as after a bell; how long until every
    // connection is encrypted tells how the server takes a class's handshakes.
    QElapsedTimer connecting;
    connecting.start();
    const auto connected = [&pupils] {
      return std::count_if(pupils.begin(), pupils.end(),
                           [](const auto& pupil) { return pupil->Connected(); });
    };
    while (connected() < step.Pupils && connecting.elapsed() < kConnectMs) Wait(20);
    const double connectSeconds = static_cast<double>(connecting.elapsed()) / 1000;
    for (auto& pupil : pupils) pupil->Join();
    Wait(2000);
    // Each pupil answers every interval, the class spread evenly over it.
    std::vector<std::unique_ptr<QTimer>> timers;
    for (int k = 0; k < step.Pupils; ++k) {
      auto timer = std::make_unique<QTimer>();
      // A coarse timer may be moved by 5 % of its interval to fire with others, which
      // would send the class in bursts instead of spread evenly.
      timer->setTimerType(Qt::PreciseTimer);
      timer->setInterval(step.IntervalMs);
      TPupil* pupil = pupils[k].get();
      QObject::connect(timer.get(), &QTimer::timeout, pupil, [pupil] { pupil->AnswerNow(); });
      QTimer::singleShot(step.IntervalMs * k / step.Pupils, Qt::PreciseTimer, timer.get(),
                         [t = timer.get()] { t->start(); });
      timers.push_back(std::move(timer));
    }
    Wait(kWarmUpSeconds * 1000);
    latencies.clear();
    failures.clear();
    const double cpuBefore = ProcessCpuSeconds(pid);
    Wait(kRoundSeconds * 1000);
    const double cpu = ProcessCpuSeconds(pid) - cpuBefore;
    const std::vector<double> measured = latencies;
    int failed = 0;
    for (const auto& [why, count] : failures) failed += count;
    const TFailures failedWhy = failures;
    const long rssAfter = ProcessKb(pid, "VmRSS:");
    int joined = 0;
    for (auto& pupil : pupils) joined += pupil->Joined();
    timers.clear();
    pupils.clear();
    server.kill();
    server.waitForFinished(5000);

    const double rate = static_cast<double>(measured.size()) / kRoundSeconds;
    std::printf("%8d %9d %10.0f %9.2f %9.2f %9.2f %8d %11.0f %12.0f %10.2f\n", step.Pupils,
                step.IntervalMs, rate, Percentile(measured, 0.5), Percentile(measured, 0.99),
                measured.empty() ? 0 : *std::max_element(measured.begin(), measured.end()),
                failed + (step.Pupils - joined),
                static_cast<double>(rssAfter - rssBefore) / std::max(1, step.Pupils),
                measured.empty() ? 0 : cpu * 1e6 / static_cast<double>(measured.size()),
                connectSeconds);
    for (const auto& [why, count] : failedWhy)
      std::fprintf(stderr, "  failed: %d %s\n", count, why.c_str());
    if (step.Pupils > joined) std::fprintf(stderr, "  not joined: %d\n", step.Pupils - joined);
    std::fflush(stdout);
  }
  fs::remove_all(scratch);
  return 0;
}
