// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QString>

#include "server/ServerIdentity.h"
#include "tools/quizclass/ClassRequests.h"

class QSslSocket;

// The longest request a pupil's machine may send, headers and body together; a
// connection that sends more before it is answered is closed.
constexpr qint64 kMaxRequestBytes = 96 * 1024;
// Connections open at once; one more is closed at once.
constexpr int kMaxConnections = 2000;
// Connections the system holds for the server before it takes them, and connections the
// server has taken whose handshake is not yet through: a whole class connects at once
// after a bell, and a connection dropped from a full queue waits a second to try again.
constexpr int kListenBacklog = 1024;
constexpr int kMaxPendingConnections = 1024;
// A connection that sends nothing for this long is closed.
constexpr int kIdleMilliseconds = 120 * 1000;

// The class server's HTTP edge: HTTPS on Qt HTTP Server with the server's own
// certificate, each pupil request handed to TClassRequests, whose reply goes back as
// JSON. Owns the listening sockets; not the class state. Other parts of the server (a
// teacher's page) add their routes on Http() before or after Listen.
class TClassServer : public QObject {
 public:
  TClassServer(TClassRoom& room, const TServerIdentity& identity, QObject* parent = nullptr);

  // Listens on each address at port (0: a free port, the same for all). False with the
  // reason when an address cannot be listened on.
  bool Listen(const QList<QHostAddress>& addresses, quint16 port, QString* error);
  quint16 Port() const { return port_; }

  QHttpServer& Http() { return http_; }
  TClassRoom& Room() { return requests_.Room(); }

 private:
  void Guard(QSslSocket* socket);

  QHttpServer http_;
  TClassRequests requests_;
  QSslConfiguration tls_;
  quint16 port_ = 0;
  int connections_ = 0;
};

// Where the server listens unless told: loopback and this machine's addresses on local
// networks (private IPv4 ranges, IPv4 and IPv6 link-local, IPv6 unique local), never a
// public address.
QList<QHostAddress> LocalNetworkAddresses();
// Whether an address is one LocalNetworkAddresses would take.
bool IsLocalNetworkAddress(const QHostAddress& address);
