// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/ClassServerProcess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QSslSocket>
#include <csignal>
#include <cstdlib>

// Runs a quizclass server as a child process and talks to it through its terminal output and over
// TLS. The constructor starts it and takes the address, port and class code from what it prints.
// Methods that wait for text go through ReadUntil(), which appends to output_; that string is
// never cut, so positions in it stay valid. PostFromAddress() and GetFromAddress() need only a
// port and share Exchange(), which opens a new connection for each request.
TClassServerProcess::TClassServerProcess(const std::filesystem::path& kit,
                                         const std::filesystem::path& home, int port,
                                         const QStringList& options, const QStringList& launcher) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", QString::fromStdString(home.string()));
  // Left in place, this variable would take precedence over HOME for programs that follow the XDG
  // rules, and the server could use the real user's settings.
  environment.remove("XDG_CONFIG_HOME");
  environment.remove("QUIZKIT_RESULTS");
  process_.setProcessEnvironment(environment);
  // A test that dies (a crash, a sanitizer's abort) takes its server with it.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  const QStringList arguments =
      QStringList{"--listen", "127.0.0.1", "--port", QString::number(port)} + options +
      QStringList{QString::fromStdString(kit.string())};
  if (launcher.isEmpty()) {
    process_.start(QUIZCLASS_PATH, arguments);
  } else {
    process_.start(launcher.first(), launcher.mid(1) + QStringList{QUIZCLASS_PATH} + arguments);
  }
  // Also returns early when the process ends, so a server that fails to start does not cost the
  // full ten seconds.
  ReadUntil([this] { return output_.contains("Код класса"); }, 10000);
  const qsizetype at = output_.indexOf("127.0.0.1:");
  if (at >= 0) {
    Address = output_.mid(at, output_.indexOf('\n', at) - at).trimmed().toStdString();
    Port = std::stoi(Address.substr(Address.find(':') + 1));
  }
  const qsizetype code = output_.indexOf("Код класса: ");
  // 12 is the length of the label in QString characters, not in UTF-8 bytes; the code is the six
  // characters after it.
  if (code >= 0) Code = output_.mid(code + 12, 6).toStdString();
}

TClassServerProcess::~TClassServerProcess() { Kill(); }

std::string TClassServerProcess::Type(const std::string& line, const std::string& answer) {
  // Only output added after this point is searched, so an equal answer already read for an earlier
  // line does not count.
  const qsizetype from = output_.size();
  process_.write(QByteArray::fromStdString(line + "\n"));
  process_.waitForBytesWritten(1000);
  const QString wanted = QString::fromStdString(answer);
  ReadUntil([&] { return output_.mid(from).contains(wanted); }, 5000);
  return output_.mid(from).toStdString();
}

namespace {

// One request over a TLS connection of its own from the address; the reply as above.
TRawReply Exchange(const QString& from, int port, const QByteArray& request, int waitMs) {
  QSslSocket socket;
  socket.setPeerVerifyMode(QSslSocket::VerifyNone);
  socket.bind(QHostAddress(from));
  socket.connectToHostEncrypted("127.0.0.1", static_cast<quint16>(port));
  if (!socket.waitForEncrypted(waitMs)) return {};
  socket.write(request);
  QByteArray reply;
  QElapsedTimer clock;
  clock.start();
  qsizetype end = -1;
  // The handshake and the reply each get waitMs of their own. Reading in slices of 100 ms lets the
  // loop return as soon as the body is complete, without waiting for the server to close the
  // connection.
  while (clock.elapsed() < waitMs) {
    if (socket.waitForReadyRead(100)) reply += socket.readAll();
    end = reply.indexOf("\r\n\r\n");
    if (end < 0) continue;
    // Header names may come in any case, so the search runs on a lowercased copy; the body is
    // taken from the untouched reply.
    const QByteArray head = reply.left(end).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const qsizetype length =
        at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
    if (reply.size() >= end + 4 + length) {
      // In "HTTP/1.1 200 OK" the status starts after nine characters, so mid(9, 3) is "200".
      return {reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0,
              reply.mid(end + 4, length).toStdString()};
    }
  }
  return {};
}

}  // namespace

TRawReply PostFromAddress(const QString& from, int port, const QByteArray& path,
                          const std::string& body, int waitMs) {
  return Exchange(from, port,
                  "POST " + path +
                      " HTTP/1.1\r\nHost: class\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(static_cast<qsizetype>(body.size())) +
                      "\r\n\r\n" + QByteArray::fromStdString(body),
                  waitMs);
}

TRawReply GetFromAddress(const QString& from, int port, const QByteArray& path, int waitMs) {
  return Exchange(from, port, "GET " + path + " HTTP/1.1\r\nHost: class\r\n\r\n", waitMs);
}

// Searches everything printed since the start, so text that came earlier matches at once. After a
// timeout the output is still returned, for the test to check or show.
std::string TClassServerProcess::WaitFor(const std::string& text) {
  const QString wanted = QString::fromStdString(text);
  ReadUntil([&] { return output_.contains(wanted); }, 5000);
  return output_.toStdString();
}

std::string TClassServerProcess::TeacherKey() {
  return LineAfter("Ключ учителя (не сообщайте ученикам): ");
}

std::string TClassServerProcess::LineAfter(const std::string& start) {
  const QString wanted = QString::fromStdString(start);
  // Gives -1 while the line has no newline yet, so a line that has only partly arrived is never
  // returned.
  const auto lineEnd = [&] {
    const qsizetype at = output_.indexOf(wanted);
    return at < 0 ? qsizetype{-1} : output_.indexOf('\n', at);
  };
  if (!ReadUntil([&] { return lineEnd() >= 0; }, 5000)) return {};
  const qsizetype at = output_.indexOf(wanted) + wanted.size();
  return output_.mid(at, lineEnd() - at).trimmed().toStdString();
}

bool TClassServerProcess::ReadUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  // The condition is tested before any reading, so output already held can satisfy it without a
  // wait.
  while (!done()) {
    if (waited.elapsed() >= milliseconds || process_.state() == QProcess::NotRunning) {
      // A server that has just ended may have left output unread; it is collected before the final
      // answer.
      output_ += QString::fromUtf8(process_.readAllStandardOutput());
      return done();
    }
    process_.waitForReadyRead(100);
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
  }
  return true;
}

bool TClassServerProcess::StopWith(int signal) {
  // An earlier exit does not count as a clean stop. The check also matters because processId() is
  // 0 for an ended process, and kill(0, ...) would signal the test's own process group.
  if (process_.state() == QProcess::NotRunning) return false;
  ::kill(Pid(), signal);
  if (!process_.waitForFinished(10000)) return false;
  return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

void TClassServerProcess::Kill() {
  process_.kill();
  process_.waitForFinished(5000);
}

bool CanMountSmallDisk() {
  // Being root is not enough in some containers, so a trial unshare shows whether a mount
  // namespace can really be made.
  return ::geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0;
}

// sh -c takes the first argument after the script as $0, here the journal, and the rest as "$@",
// here the server's command line. exec replaces the shell, which keeps the process id, and private
// propagation keeps the mount out of the test's own namespace.
QStringList OnSmallDisk(const std::filesystem::path& journal) {
  return {"unshare",
          "-m",
          "--propagation",
          "private",
          "sh",
          "-c",
          "mount -t tmpfs -o size=2m quizkit-journal \"$0\" && exec \"$@\"",
          QString::fromStdString(journal.string())};
}

size_t FillDisk(const std::filesystem::path& filler) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const std::string chunk(64 * 1024, 'x');
  size_t written = 0;
  // At most 1000 chunks of 64 KiB, 62.5 MiB, are written, so the loop ends even on a large disk. A
  // short write near the limit is counted and the next one fails, which ends the loop.
  for (int k = 0; k < 1000; ++k) {
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  return written;
}
