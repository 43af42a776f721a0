// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/HttpServerAdapter.h"

#include <QHttpServerRequest>
#include <QtGlobal>
#include <utility>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QHttpHeaders>
#include <QHttpServerWebSocketUpgradeResponse>
#endif

void SetResponseHeader(QHttpServerResponse& response, const QByteArray& name,
                       const QByteArray& value) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QHttpHeaders headers = response.headers();
  headers.removeAll(name);
  headers.append(name, value);
  response.setHeaders(std::move(headers));
#else
  response.setHeader(name, value);
#endif
}

void AcceptWebSocketsOn(QHttpServer& http, const QString& path, QObject* context) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // An upgrade no longer passes through a route: it is put to the verifiers, and one
  // that passes on every other path leaves them to the rest of the server.
  using Upgrade = QHttpServerWebSocketUpgradeResponse;
  http.addWebSocketUpgradeVerifier(context, [path](const QHttpServerRequest& request) {
    return request.url().path() == path ? Upgrade::accept() : Upgrade::passToNext();
  });
  http.route(path, QHttpServerRequest::Method::Get, [](const QHttpServerRequest&) {
    return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
  });
#else
  // The server hands a WebSocket over only on a route that takes it; the route answers
  // a plain request itself and leaves an upgrade alone.
  Q_UNUSED(context);
  http.route(path, QHttpServerRequest::Method::Get,
             [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
               if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0) {
                 responder.write(QHttpServerResponder::StatusCode::BadRequest);
               }
             });
#endif
}

TKeptResponder::TKeptResponder(QHttpServerResponder&& responder)
    : responder_(std::make_unique<QHttpServerResponder>(std::move(responder))) {
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
  socket_ = responder_->socket();
#endif
}

void TKeptResponder::Write(const QByteArray& body, const QByteArray& mimeType,
                           QHttpServerResponder::StatusCode status) {
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
  if (!socket_) return;
#endif
  responder_->write(body, mimeType, status);
}
