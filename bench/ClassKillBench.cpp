// SPDX-License-Identifier: GPL-3.0-or-later
// A class of simulated pupils answering against a real quizclass on loopback while the
// server is killed (SIGKILL) and started again, as a power cut or a crash would: how many
// answers that got a verdict are missing from the journal afterwards, and how many
// pupils are left unable to go on.
//
//   bench_classkill [PUPILS INTERVAL_MS KILLS]      default: 300 2000 10
//
// The pupils join at once, each from a loopback address of its own, and answer every
// INTERVAL_MS, the class spread evenly over it. Every 6 s the server is killed and
// started again on the same port, with the same teacher's home (certificate, code and
// key). A pupil behaves as the runner does: a refused answer or a lost connection sends
// it to the server's screen of its run, a token the server no longer knows to a join
// with its run's secret, and it answers on from there. After the last restart the class
// answers 10 s more, the server is stopped, and its journal read.
//
// A pupil who finishes takes the test again, so the class answers all along. One line:
// kills, answers acknowledged, acknowledged answers missing from the journal, pupils
// stuck (no verdict in the last 10 s), and refusals by kind on standard error. The
// target: 0 missing and 0 stuck after 10 kills of a class of 300 answering every 2 s.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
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

constexpr int kKillEveryMs = 6000;
constexpr int kLastRoundMs = 10000;
constexpr int kStartWaitMs = 15000;

using TCounts = std::map<std::string, int>;

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One pupil machine: a kept-alive TLS connection, made again whenever it is lost.
class TPupil : public QObject {
 public:
  TPupil(int number, quint16 port, std::string code, TCounts* refusals)
      : number_(number), port_(port), code_(std::move(code)), refusals_(refusals) {
    socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(&socket_, &QSslSocket::readyRead, this, [this] { Read(); });
    // A request lost with its connection may have been taken or not: the server's screen
    // says which.
    connect(&socket_, &QSslSocket::disconnected, this, [this] {
      busy_ = false;
      lost_ = true;
    });
    connect(&socket_, &QSslSocket::errorOccurred, this, [this] {
      busy_ = false;
      lost_ = true;
    });
  }

  std::string Name() const { return "Ученик " + std::to_string(number_); }
  int Acknowledged() const { return earlier_ + acknowledged_; }
  qint64 SinceVerdictMs() const { return sinceVerdict_.isValid() ? sinceVerdict_.elapsed() : -1; }

  // The pupil's next step: connect, join, fetch the screen, or answer.
  void Step() {
    if (busy_) return;
    if (socket_.state() != QAbstractSocket::ConnectedState || !socket_.isEncrypted()) {
      if (socket_.state() == QAbstractSocket::UnconnectedState) {
        socket_.bind(
            QHostAddress(QString("127.0.%1.%2").arg(number_ / 250).arg(number_ % 250 + 2)));
        socket_.connectToHostEncrypted("127.0.0.1", port_);
      }
      return;
    }
    if (screen_.Finished && !lost_) {
      // The pupil takes the test again: joining a finished run's test begins a new run.
      earlier_ += acknowledged_;
      acknowledged_ = 0;
      screen_ = {};
      token_.clear();
    }
    if (token_.empty()) {
      Send(kRouteJoin, JoinRequestJson({code_, Name(), "7Б", 0, secret_}));
    } else if (lost_) {
      Send(kRouteScreen, TokenRequestJson({token_}));
    } else {
      const int slot = static_cast<int>(random_() % std::max<size_t>(1, screen_.Answers.size()));
      Send(kRouteAnswer, AnswerRequestJson({token_, screen_.Answered, slot}));
    }
  }

 private:
  void Send(const char* path, const std::string& body) {
    busy_ = true;
    in_.clear();
    socket_.write(PostBytes(path, body));
  }

  void Read() {
    in_ += socket_.readAll();
    const TRawHttpReply reply = ReadReply(in_);
    if (!reply.Whole) return;
    const std::string& body = reply.Body;
    busy_ = false;
    TRefusalReply refusal;
    if (!reply.Ok) {
      ParseRefusal(body, &refusal);
      ++(*refusals_)[RefusalName(refusal.Refusal)];
      // As the runner: back to the server's screen; a run it does not know, joined again.
      if (refusal.Refusal == TRefusal::UnknownToken) token_.clear();
      lost_ = true;
      return;
    }
    TJoinReply join;
    TAnswerReply answer;
    if (ParseJoinReply(body, &join)) {
      token_ = join.Token;
      if (!join.Secret.empty()) secret_ = join.Secret;
      screen_ = join.Screen;
      lost_ = false;
    } else if (ParseAnswerReply(body, &answer)) {
      screen_ = answer.Screen;
      acknowledged_ = std::max(acknowledged_, screen_.Answered);
      if (screen_.Finished) acknowledged_ = std::max(acknowledged_, screen_.RunLength);
      sinceVerdict_.start();
    } else if (ParseScreen(body, &screen_)) {
      lost_ = false;
    }
  }

  int number_;
  quint16 port_;
  std::string code_;
  TCounts* refusals_;
  QSslSocket socket_;
  QByteArray in_;
  bool busy_ = false;
  bool lost_ = false;  // the screen must be fetched before the next answer
  std::string token_;
  std::string secret_;
  TClassScreen screen_;
  int acknowledged_ = 0;  // the most answers of the run the server gave a verdict for
  int earlier_ = 0;       // the same of the pupil's finished runs
  QElapsedTimer sinceVerdict_;
  std::minstd_rand random_{42};
};

// Starts quizclass on the port; its class code, empty when it did not start in time.
std::string StartServer(QProcess& server, const fs::path& scratch, quint16 port) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", QString::fromStdString((scratch / "home").string()));
  environment.remove("XDG_CONFIG_HOME");
  environment.remove("QUIZKIT_RESULTS");
  server.setProcessEnvironment(environment);
  server.start(QUIZCLASS_PATH, {"--listen", "127.0.0.1", "--port", QString::number(port),
                                QString::fromStdString((scratch / "kit").string())});
  QString output;
  QElapsedTimer started;
  started.start();
  while (started.elapsed() < kStartWaitMs && !output.contains("Код класса: ")) {
    server.waitForReadyRead(100);
    output += QString::fromUtf8(server.readAllStandardOutput());
  }
  const qsizetype at = output.indexOf("Код класса: ");
  if (at < 0) return {};
  return output.mid(at + 12, 6).toStdString();
}

// The answers all of each pupil's records in the journal hold, by pupil.
std::map<std::string, int> JournalAnswers(const fs::path& journal) {
  std::map<std::string, int> answers;
  for (const auto& entry : fs::directory_iterator(journal)) {
    if (entry.path().extension() != ".json") continue;
    QFile file(QString::fromStdString(entry.path().string()));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    const std::string pupil = record.value("pupil").toString().toStdString();
    answers[pupil] += static_cast<int>(record.value("answers").toArray().size());
  }
  return answers;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int pupils = 300, intervalMs = 2000, kills = 10;
  if (argc != 1 &&
      (argc != 4 || std::sscanf(argv[1], "%d", &pupils) != 1 ||
       std::sscanf(argv[2], "%d", &intervalMs) != 1 || std::sscanf(argv[3], "%d", &kills) != 1 ||
       pupils < 1 || pupils > 2000 || intervalMs < 100 || kills < 0 || kills > 100)) {
    std::fprintf(stderr, "usage: bench_classkill [PUPILS INTERVAL_MS KILLS]\n");
    return 2;
  }
  const fs::path scratch =
      fs::temp_directory_path() / ("quizkit-classkill-" + std::to_string(getpid()));
  fs::create_directories(scratch / "home");
  fs::copy(QUIZKIT_DEMO_DIR, scratch / "kit", fs::copy_options::recursive);
  fs::remove_all(scratch / "kit" / "results");
  fs::create_directories(scratch / "kit" / "results");
  quint16 port = 0;
  {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, 0)) port = probe.serverPort();
  }
  auto server = std::make_unique<QProcess>();
  const std::string code = StartServer(*server, scratch, port);
  if (code.empty()) {
    std::fprintf(stderr, "bench_classkill: quizclass did not start\n");
    return 1;
  }

  TCounts refusals;
  std::vector<std::unique_ptr<TPupil>> class_;
  std::vector<std::unique_ptr<QTimer>> timers;
  for (int k = 0; k < pupils; ++k) {
    class_.push_back(std::make_unique<TPupil>(k, port, code, &refusals));
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    TPupil* pupil = class_.back().get();
    QObject::connect(timer.get(), &QTimer::timeout, pupil, [pupil] { pupil->Step(); });
    QTimer::singleShot(intervalMs * k / pupils, Qt::PreciseTimer, timer.get(),
                       [t = timer.get()] { t->start(); });
    timers.push_back(std::move(timer));
  }
  // A pupil between its answers also comes back at once after a refusal or a restart:
  // each is nudged often, and Step does nothing while a request is out.
  QTimer nudge;
  nudge.setInterval(250);
  QObject::connect(&nudge, &QTimer::timeout, [&] {
    for (auto& pupil : class_) {
      if (pupil->SinceVerdictMs() < 0 || pupil->SinceVerdictMs() > intervalMs) pupil->Step();
    }
  });
  nudge.start();

  int killed = 0;
  for (; killed < kills; ++killed) {
    Wait(kKillEveryMs);
    server->kill();
    server->waitForFinished(5000);
    server = std::make_unique<QProcess>();
    if (StartServer(*server, scratch, port).empty()) {
      std::fprintf(stderr, "bench_classkill: quizclass did not start again after kill %d\n",
                   killed + 1);
      break;
    }
  }
  Wait(kLastRoundMs);
  int stuck = 0;
  for (const auto& pupil : class_) {
    if (pupil->SinceVerdictMs() < 0 || pupil->SinceVerdictMs() > kLastRoundMs) {
      ++stuck;
    }
  }
  nudge.stop();
  timers.clear();
  // The journal as a last start of the server leaves it: what its log held, in the files.
  server->kill();
  server->waitForFinished(5000);
  server = std::make_unique<QProcess>();
  StartServer(*server, scratch, port);
  server->terminate();
  server->waitForFinished(5000);

  const std::map<std::string, int> journal = JournalAnswers(scratch / "kit" / "results");
  long acknowledged = 0, missing = 0;
  int missingPupils = 0;
  for (const auto& pupil : class_) {
    acknowledged += pupil->Acknowledged();
    const auto found = journal.find(pupil->Name());
    const int kept = found == journal.end() ? 0 : found->second;
    if (kept < pupil->Acknowledged()) {
      missing += pupil->Acknowledged() - kept;
      ++missingPupils;
    }
  }
  std::printf("%8s %9s %6s %13s %8s %15s %6s\n", "pupils", "every ms", "kills", "acknowledged",
              "missing", "missing pupils", "stuck");
  std::printf("%8d %9d %6d %13ld %8ld %15d %6d\n", pupils, intervalMs, killed, acknowledged,
              missing, missingPupils, stuck);
  for (const auto& [why, count] : refusals)
    std::fprintf(stderr, "  refused: %d %s\n", count, why.c_str());
  class_.clear();
  fs::remove_all(scratch);
  return missing == 0 && stuck == 0 ? 0 : 1;
}
