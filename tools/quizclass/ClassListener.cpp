// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizclass/ClassListener.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QSslSocket>
#include <algorithm>

namespace {

constexpr char kReceived[] = "quizclassReceived";
// Set once the socket is QHttpServer's: from then on its stream deletes it, and a reply
// kept for it may still write through that stream.
constexpr char kHandedOver[] = "quizclassHandedOver";

QString AddressKey(const QHostAddress& address) {
  bool mapped = false;
  const quint32 ipv4 = address.toIPv4Address(&mapped);
  return mapped ? QHostAddress(ipv4).toString() : address.toString();
}

QTimer* Deadline(QSslSocket* socket, int milliseconds) {
  auto* timer = new QTimer(socket);
  timer->setSingleShot(true);
  timer->setInterval(milliseconds);
  QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
  return timer;
}

}  // namespace

TClassListener::TClassListener(QSslConfiguration tls, int maxConnections, QObject* parent)
    : QTcpServer(parent), tls_(std::move(tls)), maxConnections_(maxConnections) {
  setListenBacklogSize(kListenBacklog);
  resume_.setSingleShot(true);
  resume_.setInterval(kAcceptRetryMilliseconds);
  connect(&resume_, &QTimer::timeout, this, [this] { resumeAccepting(); });
  // Qt stops accepting after an error it does not call temporary (no descriptors left,
  // among others) and never starts again by itself.
  connect(this, &QTcpServer::acceptError, this, [this] {
    pauseAccepting();
    resume_.start();
  });
}

void TClassListener::incomingConnection(qintptr handle) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(handle)) {
    delete socket;
    ::close(static_cast<int>(handle));
    return;
  }
  const QString address = AddressKey(socket->peerAddress());
  int& fromAddress = perAddress_[address];
  if (connections_ >= maxConnections_ || fromAddress >= kMaxConnectionsPerAddress) {
    if (fromAddress == 0) perAddress_.erase(address);
    socket->abort();
    socket->deleteLater();
    return;
  }
  ++connections_;
  ++fromAddress;
  connect(socket, &QObject::destroyed, this, [this, address] {
    --connections_;
    const auto found = perAddress_.find(address);
    if (found != perAddress_.end() && --found->second <= 0) perAddress_.erase(found);
  });
  Guard(socket);
  socket->setSslConfiguration(tls_);
  socket->startServerEncryption();
}

void TClassListener::Guard(QSslSocket* socket) {
  QTimer* handshake = Deadline(socket, kHandshakeMilliseconds);
  QTimer* request = Deadline(socket, kRequestMilliseconds);
  QTimer* idle = Deadline(socket, kIdleMilliseconds);
  handshake->start();
  // A socket that fails its handshake or is closed before QHttpServer has it is ours
  // to delete. Whether it was handed over is kept apart from isEncrypted(), which Qt 6.8
  // no longer reports once the socket is closed: deleting QHttpServer's socket under its
  // stream crashed the server when a verdict waiting for the disk was written after the
  // pupil's connection had closed.
  connect(socket, &QAbstractSocket::disconnected, socket, [socket] {
    if (!socket->property(kHandedOver).toBool()) socket->deleteLater();
  });
  connect(socket, &QSslSocket::encrypted, this, [this, socket, handshake, idle] {
    socket->setProperty(kHandedOver, true);
    handshake->stop();
    idle->start();
    addPendingConnection(socket);
    emit newConnection();
  });
  // Connected before the HTTP server's own reader, so it sees each chunk first. A pupil
  // sends one request and waits for its answer, so what arrives between two answers is
  // one request.
  connect(socket, &QIODevice::readyRead, socket, [socket, request, idle] {
    idle->start();
    if (!request->isActive()) request->start();
    const qint64 received = socket->property(kReceived).toLongLong() + socket->bytesAvailable();
    socket->setProperty(kReceived, received);
    if (received > kMaxRequestBytes) socket->abort();
  });
  connect(socket, &QIODevice::bytesWritten, socket, [socket, request] {
    request->stop();
    socket->setProperty(kReceived, qint64{0});
  });
}

QList<QSslCipher> AeadCiphers() {
  QList<QSslCipher> chosen;
  for (const QSslCipher& cipher : QSslConfiguration::supportedCiphers()) {
    const QString name = cipher.name();
    const bool aead = name.contains("GCM") || name.contains("CHACHA20");
    const bool tls13 = name.startsWith("TLS_");
    if (aead && (tls13 || name.startsWith("ECDHE-"))) chosen.append(cipher);
  }
  return chosen;
}

long RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? kMaxConnections * 2L : static_cast<long>(limit.rlim_cur);
}

int MaxConnectionsFor(long openFileLimit) {
  if (openFileLimit <= 0) return kMaxConnections;
  return static_cast<int>(std::clamp<long>(openFileLimit - kReservedFiles, 1, kMaxConnections));
}
