// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/ClassServerProcess.h"

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <csignal>

TClassServerProcess::TClassServerProcess(const std::filesystem::path& kit,
                                         const std::filesystem::path& home, int port,
                                         const QStringList& options) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", QString::fromStdString(home.string()));
  environment.remove("XDG_CONFIG_HOME");
  environment.remove("QUIZKIT_RESULTS");
  process_.setProcessEnvironment(environment);
  // A test that dies (a crash, a sanitizer's abort) takes its server with it.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process_.start(QUIZCLASS_PATH,
                 QStringList{"--listen", "127.0.0.1", "--port", QString::number(port)} + options +
                     QStringList{QString::fromStdString(kit.string())});
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000 && !output_.contains("Код класса")) {
    process_.waitForReadyRead(200);
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    if (process_.state() == QProcess::NotRunning) break;
  }
  const qsizetype at = output_.indexOf("127.0.0.1:");
  if (at >= 0) {
    Address = output_.mid(at, output_.indexOf('\n', at) - at).trimmed().toStdString();
    Port = std::stoi(Address.substr(Address.find(':') + 1));
  }
  const qsizetype code = output_.indexOf("Код класса: ");
  if (code >= 0) Code = output_.mid(code + 12, 6).toStdString();
}

TClassServerProcess::~TClassServerProcess() { Kill(); }

std::string TClassServerProcess::Type(const std::string& line, const std::string& answer) {
  const qsizetype from = output_.size();
  process_.write(QByteArray::fromStdString(line + "\n"));
  process_.waitForBytesWritten(1000);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 5000 && !output_.mid(from).contains(QString::fromStdString(answer))) {
    process_.waitForReadyRead(100);
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    if (process_.state() == QProcess::NotRunning) break;
  }
  return output_.mid(from).toStdString();
}

void TClassServerProcess::Kill() {
  process_.kill();
  process_.waitForFinished(5000);
}
