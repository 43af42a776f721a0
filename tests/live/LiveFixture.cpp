// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/live/LiveFixture.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>

// The condition is asked before the clock, so one that already holds succeeds even with a zero
// wait, and one met during the last round of events still counts.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

THttpReply HttpRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                       const QList<std::pair<QByteArray, QByteArray>>& headers,
                       const QByteArray& body) {
  THttpReply reply;
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", port);
  QByteArray request = method + " " + target + " HTTP/1.1\r\n";
  bool hostGiven = false;
  for (const auto& [name, value] : headers) {
    request += name + ": " + value + "\r\n";
    // Header names ignore case, so a caller's "HOST" also replaces the default and the request
    // never carries both.
    hostGiven |= name.toLower() == "host";
  }
  if (!hostGiven) request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
  request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  // Waiting by pumping events lets a server living in this same thread accept the connection.
  if (!PumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return reply;
  socket.write(request);
  QByteArray received;
  qsizetype headerEnd = -1;
  qsizetype length = -1;
  PumpUntil([&] {
    received += socket.readAll();
    if (headerEnd < 0) {
      headerEnd = received.indexOf("\r\n\r\n");
      // A connection closed before the blank line ends the wait with headerEnd still -1, which
      // becomes Status 0 below.
      if (headerEnd < 0) return socket.state() != QAbstractSocket::ConnectedState;
      const QList<QByteArray> lines = received.left(headerEnd).split('\n');
      // "HTTP/1.1 200 OK" splits into three, and the second part gives 200.
      reply.Status = lines[0].split(' ').value(1).toInt();
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        reply.Headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
      }
      length =
          reply.Headers.count("content-length") ? reply.Headers["content-length"].toLongLong() : 0;
    }
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and length 20, 124 bytes are
    // needed.
    return received.size() - headerEnd - 4 >= length;
  });
  if (headerEnd >= 0) reply.Body = received.mid(headerEnd + 4, length);
  // A body cut short keeps its bytes in Body but loses its status.
  if (headerEnd < 0 || received.size() - headerEnd - 4 < length) reply.Status = 0;
  return reply;
}

TLiveClass::TLiveClass(int pupils, std::vector<std::string> names)
    : Class(Journal.Path(), pupils, std::move(names)),
      Live(Class.Room(), kTeacherKey, TGradeScale{}) {
  QString error;
  // Port 0 lets the system pick a free one; if listening fails, Url stays empty for the caller to
  // check.
  if (Live.ListenOnLoopback(0, &error)) Url = Live.LoopbackUrl();
}
