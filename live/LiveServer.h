// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QObject>
#include <QTimer>
#include <QWebSocket>
#include <memory>
#include <string>
#include <vector>

#include "live/LiveView.h"
#include "server/ClassRoom.h"

// How often the page is told what changed: well within the second an answer may take
// to show.
constexpr int kPushMilliseconds = 200;
// The header that carries the teacher key with a control.
constexpr char kTeacherKeyHeader[] = "X-Quizkit-Key";
// Pages watching at once (a teacher may leave many tabs open); one more is asked to try
// again later.
constexpr int kMaxWatchers = 128;
// The close code, of the range left to applications, that asks a page one too many to
// try again later; a refused key closes with CloseCodePolicyViolated.
constexpr auto kCloseTryAgainLater = static_cast<QWebSocketProtocol::CloseCode>(4013);

// The teacher's live view on the class server's HTTP edge: the page, its WebSocket, the
// controls and the session's reports. Reads the class room's seats and lesson every
// kPushMilliseconds and pushes what changed to every page; hands a control that carries
// the teacher key to the room, whose state it is. Owns its view, its sockets and its
// loopback listener; not the room nor the class server.
// (Routes: kit/class/ClassRoutes.h.)
//
//   GET  /live                   the page; the key is put in it for the teacher's own
//                                machine (loopback) or when given as ?key=
//   GET  /live/socket?key=       the WebSocket of the pushes
//   GET  /live/report.csv?key=   the session's runs as quizresults' CSV
//   GET  /live/report.html?key=  ... and web page
//   POST /live/accepting         {"accepting": bool}  take or refuse new runs
//   POST /live/end               {}                   end the session
//   POST /live/restart           {"seat": int}        let one pupil start again
//   POST /live/remove            {"seat": int}        take a seat away (a made-up pupil)
//   POST /live/move              {"seat": int}        move the run to the machine asking
//
// Controls take the key in the X-Quizkit-Key header, which a page of another site
// cannot send here without this server's leave (none is given).
class TLiveServer : public QObject {
 public:
  TLiveServer(TClassRoom& room, std::string teacherKey, TGradeScale scale,
              QObject* parent = nullptr);
  ~TLiveServer() override;

  // Adds the routes and the WebSocket to a server (the class server's HTTPS).
  void AddRoutes(QHttpServer& http);
  // Also serves them with plain HTTP on loopback (port 0: any free one), for the
  // teacher's browser on this machine. False with the reason when it cannot listen.
  bool ListenOnLoopback(quint16 port, QString* error);
  // The page's address on loopback; empty before ListenOnLoopback.
  QString LoopbackUrl() const;

  const std::string& TeacherKey() const { return key_; }

 private:
  QHttpServerResponse Page(const QHttpServerRequest& request) const;
  QHttpServerResponse Report(const QHttpServerRequest& request, bool html);
  QHttpServerResponse Control(const QHttpServerRequest& request, const QString& what);
  // Hands a control to the room: "accepting" with accepting, "end", "restart", "remove"
  // or "move" with the seat's number, "release" with the test's.
  TControlResult Act(const QString& what, bool accepting, int64_t number);
  void TakeSockets(QHttpServer& http);
  void Push();

  TClassRoom& room_;
  std::string key_;
  TLiveView view_;
  QTimer timer_;
  QHttpServer loopback_;
  quint16 loopbackPort_ = 0;
  std::vector<std::unique_ptr<QWebSocket>> watchers_;
};
