// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <memory>

// The calls on Qt's HTTP server whose form changed between Qt 6.4 and Qt 6.8, each in
// one place, so the handlers read the same on every Qt the kit builds with. Holds no
// state and knows nothing of the routes' meaning.

// Sets a header of a response, replacing any of the same name.
void SetResponseHeader(QHttpServerResponse& response, const QByteArray& name,
                       const QByteArray& value);

// Lets a browser open a WebSocket on path: the upgraded socket is then announced by the
// server's newWebSocketConnection. A plain request there is answered 400. The upgrade is
// not judged here: whoever takes the socket checks what it asked for.
void AcceptWebSocketsOn(QHttpServer& http, const QString& path, QObject* context);

// The responder a route is handed: an rvalue up to Qt 6.4, an lvalue from 6.5 on.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
using THttpResponderArgument = QHttpServerResponder&;
#else
using THttpResponderArgument = QHttpServerResponder&&;
#endif

// A responder kept for a reply given later. Qt 6.4 deletes a socket that closes while
// its reply waits, and its responder then must not write; later versions keep the
// connection's stream for the responder.
class TKeptResponder {
 public:
  explicit TKeptResponder(QHttpServerResponder&& responder);
  // Writes the reply; nothing when the connection is gone.
  void Write(const QByteArray& body, const QByteArray& mimeType,
             QHttpServerResponder::StatusCode status);

 private:
  std::unique_ptr<QHttpServerResponder> responder_;
  QPointer<QObject> socket_;
};
