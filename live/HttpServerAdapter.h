// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QObject>
#include <QString>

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
