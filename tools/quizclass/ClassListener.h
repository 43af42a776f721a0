// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QList>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <map>

class QSslSocket;

// A connection must be through its TLS handshake this soon after it is taken, and a
// request must arrive whole this soon after its first byte; else it is closed. A pupil's
// machine on the class network needs a fraction of that.
constexpr int kHandshakeMilliseconds = 5000;
constexpr int kRequestMilliseconds = 5000;
// A connection that sends nothing between two requests for this long is closed.
constexpr int kIdleMilliseconds = 120 * 1000;
// The longest request a pupil's machine may send, headers and body together; a
// connection that sends more before it is answered is closed.
constexpr qint64 kMaxRequestBytes = 96 * 1024;
// Connections open at once, and from one address: a pupil's machine keeps one, the
// launcher and a teacher's page a few more. One more is closed as soon as it is taken.
constexpr int kMaxConnections = 2000;
constexpr int kMaxConnectionsPerAddress = 32;
// Files the server keeps for itself (journal, log, pipes) out of its open-file limit.
constexpr int kReservedFiles = 64;
// After the system refused to hand over a connection (no file descriptors left), the
// listener waits this long before it takes the next, instead of asking again at once.
constexpr int kAcceptRetryMilliseconds = 100;
// Connections the system holds before the server takes them: a whole class connects at
// once after a bell, and a connection dropped from a full queue waits a second to retry.
constexpr int kListenBacklog = 1024;

// The class server's listening socket: a plain QTcpServer that QHttpServer binds, doing
// the TLS handshakes on QSslSockets of its own and handing QHttpServer only connections
// that are through theirs. Why not QSslServer: Qt 6.4's counts connections in their
// handshake against its pending-connection limit and, once that many are pending, stops
// accepting for good; about a thousand connections that send nothing shut a class out.
// Here nothing waits in QTcpServer's queue but encrypted sockets, which QHttpServer
// takes at once, so the queue never fills, on Qt 6.4 as on 6.8. Owns the sockets until
// QHttpServer takes them; a refused or timed-out socket is aborted and deleted here.
//
// Bounds: kHandshakeMilliseconds, kRequestMilliseconds, kIdleMilliseconds,
// kMaxRequestBytes, kMaxConnectionsPerAddress and a total of
// MaxConnections(); accepting that fails for want of descriptors pauses
// kAcceptRetryMilliseconds and resumes, never spinning and never stopping for good.
class TClassListener : public QTcpServer {
 public:
  TClassListener(QSslConfiguration tls, int maxConnections, QObject* parent = nullptr);

  int Connections() const { return connections_; }

 protected:
  void incomingConnection(qintptr handle) override;

 private:
  void Guard(QSslSocket* socket);

  QSslConfiguration tls_;
  int maxConnections_;
  int connections_ = 0;
  std::map<QString, int> perAddress_;  // by address, IPv4-mapped ones as IPv4
  QTimer resume_;
};

// The TLS suites the server offers: TLS 1.3's, and TLS 1.2's with forward secrecy and
// an AEAD cipher (GCM or ChaCha20-Poly1305); never CBC, RC4 or static RSA.
QList<QSslCipher> AeadCiphers();

// Raises this process's soft limit of open files to its hard limit; returns the limit
// now in force (0 when it cannot be told).
long RaiseOpenFileLimit();

// How many connections the server takes at once under an open-file limit.
int MaxConnectionsFor(long openFileLimit);
