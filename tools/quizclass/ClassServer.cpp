// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizclass/ClassServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QSslKey>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"

namespace {

constexpr char kJson[] = "application/json";

}  // namespace

TClassServer::TClassServer(TClassRoom& room, const TServerIdentity& identity, QObject* parent)
    : QObject(parent), requests_(room) {
  tls_ = QSslConfiguration::defaultConfiguration();
  tls_.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(identity.CertificatePem)));
  // The key is read as an elliptic-curve one; PEM of another algorithm would give a null key.
  tls_.setPrivateKey(QSslKey(QByteArray::fromStdString(identity.KeyPem), QSsl::Ec));
  // Pupils' machines are not asked for a certificate of their own; the room's code and the tokens
  // tell them apart.
  tls_.setPeerVerifyMode(QSslSocket::VerifyNone);
  tls_.setProtocol(QSsl::TlsV1_2OrLater);
  tls_.setCiphers(AeadCiphers());
  // The open-file limit is the server's whole capacity for connections.
  maxConnections_ = MaxConnectionsFor(RaiseOpenFileLimit());

  // The handlers keep the path as a bare pointer, so the strings in kPupilRoutes must outlive the
  // server.
  for (const char* path : kPupilRoutes) {
    http_.route(path, QHttpServerRequest::Method::Post,
                [this, path](const QHttpServerRequest& request, THttpResponderArgument responder) {
                  Answer(path, request, std::move(responder));
                });
  }
  // Told on the log's thread; the replies go on this one.
  room.SetDurableObserver([this](uint64_t durable) {
    QMetaObject::invokeMethod(
        this, [this, durable] { Release(durable); }, Qt::QueuedConnection);
  });
  room.SetTroubleObserver([this](const std::string& trouble) {
    // An empty text reports no trouble, so the waiting replies stay where they are.
    if (trouble.empty()) return;
    QMetaObject::invokeMethod(
        this, [this] { RefuseWaiting(); }, Qt::QueuedConnection);
  });
}

TClassServer::~TClassServer() {
  // Both observers capture this, so they are taken off the room, which the server does not own,
  // before the members go.
  Room().SetDurableObserver(nullptr);
  Room().SetTroubleObserver(nullptr);
}

void TClassServer::Answer(const char* path, const QHttpServerRequest& request,
                          QHttpServerResponder&& responder) {
  const QByteArray body = request.body();
  const TClassReply reply =
      requests_.Handle(path, std::string_view(body.constData(), static_cast<size_t>(body.size())),
                       request.remoteAddress().toString().toStdString());
  TWaiting waiting{TKeptResponder(std::move(responder)), reply};
  // With WaitFor 7 and the log durable up to 5 the reply is kept; WaitFor 0 is never greater and
  // goes at once. Should the log reach 7 just after this test, its Release is queued to this
  // thread and runs once the reply is in the map.
  if (reply.WaitFor > Room().Durable()) {
    waiting_.emplace(reply.WaitFor, std::move(waiting));
  } else {
    Send(waiting, reply);
  }
}

// The reply is passed separately from the one stored in waiting, so that RefuseWaiting can send a
// refusal through the same responder.
void TClassServer::Send(TWaiting& waiting, const TClassReply& reply) {
  waiting.Responder.Write(QByteArray::fromStdString(reply.Body), QByteArray(kJson),
                         static_cast<QHttpServerResponder::StatusCode>(reply.Status));
}

void TClassServer::Release(uint64_t durable) {
  // upper_bound takes in the replies that wait for durable itself. With replies waiting for 5, 7,
  // 7 and 9, Release(7) sends the first three and leaves the last.
  const auto end = waiting_.upper_bound(durable);
  for (auto at = waiting_.begin(); at != end; ++at) Send(at->second, at->second.Reply);
  waiting_.erase(waiting_.begin(), end);
}

void TClassServer::RefuseWaiting() {
  const TClassReply refused{RefusalStatus(TRefusal::CannotSave), RefusalJson(TRefusal::CannotSave)};
  for (auto& [sequence, waiting] : waiting_) {
    // One saved before the failure keeps its verdict.
    Send(waiting, sequence <= Room().Durable() ? waiting.Reply : refused);
  }
  waiting_.clear();
}

bool TClassServer::Listen(const QList<QHostAddress>& addresses, quint16 port, QString* error) {
  for (const QHostAddress& address : addresses) {
    auto* server = new TClassListener(tls_, maxConnections_, this);
    // With port 0 the first listener gets a free port from the system, and port_ then holds it for
    // the remaining addresses. The first address that fails ends the loop.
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
    // An address reported twice is taken once; a second listener on the same address and port
    // would make Listen fail.
    if (IsLocalNetworkAddress(address) && !addresses.contains(address)) addresses.append(address);
  }
  return addresses;
}
