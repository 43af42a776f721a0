// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizclass/ClassServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include "kit/class/ClassRoutes.h"

namespace {

constexpr char kJson[] = "application/json";
constexpr char kReceived[] = "quizclassReceived";

}  // namespace

TClassServer::TClassServer(TClassRoom& room, const TServerIdentity& identity, QObject* parent)
    : QObject(parent), requests_(room) {
  tls_ = QSslConfiguration::defaultConfiguration();
  tls_.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(identity.CertificatePem)));
  tls_.setPrivateKey(QSslKey(QByteArray::fromStdString(identity.KeyPem), QSsl::Ec));
  tls_.setPeerVerifyMode(QSslSocket::VerifyNone);
  tls_.setProtocol(QSsl::TlsV1_2OrLater);

  for (const char* path : kPupilRoutes) {
    http_.route(
        path, QHttpServerRequest::Method::Post, [this, path](const QHttpServerRequest& request) {
          const QByteArray body = request.body();
          const TClassReply reply = requests_.Handle(
              path, std::string_view(body.constData(), static_cast<size_t>(body.size())),
              request.remoteAddress().toString().toStdString());
          return QHttpServerResponse(kJson, QByteArray::fromStdString(reply.Body),
                                     static_cast<QHttpServerResponse::StatusCode>(reply.Status));
        });
  }
}

void TClassServer::Guard(QSslSocket* socket) {
  if (++connections_ > kMaxConnections) {
    socket->abort();
  }
  connect(socket, &QObject::destroyed, this, [this] { --connections_; });
  auto* idle = new QTimer(socket);
  idle->setSingleShot(true);
  idle->setInterval(kIdleMilliseconds);
  connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
  idle->start();
  // Connected before the HTTP server's own reader, so it sees each chunk first. A pupil
  // sends one request and waits for its answer, so what arrives between two answers is
  // one request.
  connect(socket, &QIODevice::readyRead, socket, [socket, idle] {
    idle->start();
    const qint64 received = socket->property(kReceived).toLongLong() + socket->bytesAvailable();
    socket->setProperty(kReceived, received);
    if (received > kMaxRequestBytes) socket->abort();
  });
  connect(socket, &QIODevice::bytesWritten, socket,
          [socket] { socket->setProperty(kReceived, qint64{0}); });
}

bool TClassServer::Listen(const QList<QHostAddress>& addresses, quint16 port, QString* error) {
  for (const QHostAddress& address : addresses) {
    auto* server = new QSslServer(this);
    server->setSslConfiguration(tls_);
    server->setListenBacklogSize(kListenBacklog);
    server->setMaxPendingConnections(kMaxPendingConnections);
    connect(server, &QSslServer::startedEncryptionHandshake, this,
            [this](QSslSocket* socket) { Guard(socket); });
    if (!server->listen(address, port_ ? port_ : port)) {
      *error = address.toString() + ": " + server->errorString();
      delete server;
      return false;
    }
    port_ = server->serverPort();
    http_.bind(server);
  }
  return true;
}

bool IsLocalNetworkAddress(const QHostAddress& address) {
  if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast()) return true;
  return address.protocol() == QAbstractSocket::IPv4Protocol &&
         (address.isInSubnet(QHostAddress("10.0.0.0"), 8) ||
          address.isInSubnet(QHostAddress("172.16.0.0"), 12) ||
          address.isInSubnet(QHostAddress("192.168.0.0"), 16));
}

QList<QHostAddress> LocalNetworkAddresses() {
  QList<QHostAddress> addresses;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (IsLocalNetworkAddress(address) && !addresses.contains(address)) addresses.append(address);
  }
  return addresses;
}
