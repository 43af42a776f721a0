// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <map>
#include <memory>

#include "live/HttpServerAdapter.h"
#include "server/ServerIdentity.h"
#include "tools/quizclass/ClassListener.h"
#include "tools/quizclass/ClassRequests.h"

// The class server's HTTP edge: HTTPS on Qt HTTP Server with the server's own
// certificate, each pupil request handed to TClassRequests, whose reply goes back as
// JSON. Owns the listening sockets (TClassListener: TLS only with AEAD suites, bounded
// connections); not the class state. A verdict waits for its answer's batch of the run
// log to be on the disk (TClassRoom::Durable()): its responder is kept until the log
// tells, or, should saving fail first, answers that nothing was saved. (Not a QFuture
// reply: Qt 6.4 answers one fulfilled after its handler returned from a request it no
// longer holds, and crashes.) Other parts of the server (a
// teacher's page) add their routes on Http() before or after Listen.
class TClassServer : public QObject {
 public:
  TClassServer(TClassRoom& room, const TServerIdentity& identity, QObject* parent = nullptr);
  ~TClassServer() override;

  // Listens on each address at port (0: a free port, the same for all). False with the
  // reason when an address cannot be listened on.
  bool Listen(const QList<QHostAddress>& addresses, quint16 port, QString* error);
  quint16 Port() const { return port_; }

  QHttpServer& Http() { return http_; }
  TClassRoom& Room() { return requests_.Room(); }

 private:
  struct TWaiting {
    TKeptResponder Responder;
    TClassReply Reply;
  };

  void Answer(const char* path, const QHttpServerRequest& request,
              QHttpServerResponder&& responder);
  static void Send(TWaiting& waiting, const TClassReply& reply);
  // Sends the replies waiting for the log up to durable.
  void Release(uint64_t durable);
  // Tells every pupil still waiting that the answer was not saved.
  void RefuseWaiting();

  QHttpServer http_;
  TClassRequests requests_;
  QSslConfiguration tls_;
  quint16 port_ = 0;
  int maxConnections_ = kMaxConnections;
  std::multimap<uint64_t, TWaiting> waiting_;  // by the log sequence each waits for
};

// Where the server listens unless told: loopback and this machine's addresses on local
// networks (private IPv4 ranges, IPv4 and IPv6 link-local, IPv6 unique local), never a
// public address.
QList<QHostAddress> LocalNetworkAddresses();
// Whether an address is one LocalNetworkAddresses would take.
bool IsLocalNetworkAddress(const QHostAddress& address);
