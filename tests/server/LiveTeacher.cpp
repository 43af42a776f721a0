// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/server/LiveTeacher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>

#include "kit/class/ClassRoutes.h"
#include "live/LiveServer.h"

namespace {

// Stands in for the teacher's page in tests. Seats opens the live websocket, takes the first text
// message and turns its JSON into seats; it needs Pump, because QWebSocket reports through signals
// that come only while the event loop turns. Restart posts a seat number over a plain TCP socket
// with blocking waits and reads the status from the reply. Both connect anew on each call and show
// the same key, one in the query, the other in a header.
constexpr int kWaitMs = 5000;

// Runs the event loop until done() or the wait is over.
bool Pump(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > kWaitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

}  // namespace

std::vector<TLiveSeat> TLiveTeacher::Seats() const {
  QWebSocket socket;
  QString first;
  QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& message) {
    if (first.isEmpty()) first = message;
  });
  socket.open(QUrl("ws://127.0.0.1:" + QString::number(port_) + kRouteLiveSocket +
                   "?key=" + QString::fromStdString(key_)));
  // The result can be ignored: if nothing came in time, first is still empty, it parses to a null
  // document, and the loop below adds no seats.
  Pump([&] { return !first.isEmpty(); });
  socket.close();
  Pump([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
  std::vector<TLiveSeat> seats;
  for (const QJsonValue value : QJsonDocument::fromJson(first.toUtf8())["seats"].toArray()) {
    const QJsonObject seat = value.toObject();
    seats.push_back({seat["seat"].toInteger(), seat["pupil"].toString().toStdString(),
                     seat["test"].toString().toStdString(), seat["state"].toString().toStdString(),
                     seat["question"].toInt()});
  }
  return seats;
}

int TLiveTeacher::Restart(int64_t seat) const {
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", static_cast<quint16>(port_));
  if (!socket.waitForConnected(kWaitMs)) return 0;
  const QByteArray body = "{\"seat\":" + QByteArray::number(seat) + "}";
  socket.write(QByteArray("POST ") + kRouteLiveRestart + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
               kTeacherKeyHeader + ": " + QByteArray::fromStdString(key_) +
               "\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  QByteArray reply;
  QElapsedTimer waited;
  waited.start();
  while (!reply.contains("\r\n") && waited.elapsed() < kWaitMs) {
    if (socket.waitForReadyRead(100)) reply += socket.readAll();
  }
  // The status follows the nine characters of "HTTP/1.1 ": for "HTTP/1.1 409 Conflict" mid(9, 3)
  // is "409". An empty or different reply gives 0.
  return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}
