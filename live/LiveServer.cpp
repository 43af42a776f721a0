// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/LiveServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "kit/class/ClassRoutes.h"
#include "kit/report/Report.h"
#include "live/HttpServerAdapter.h"
#include "platform/JsonString.h"

namespace {

constexpr char kPagePath[] = ":/live/LivePage.html";
constexpr char kKeyMark[] = "@KEY@";
constexpr char kJson[] = "application/json";
// The loopback listener's bounds: a browser sends small requests, and few at once.
constexpr qint64 kMaxLoopbackRequestBytes = 64 * 1024;
// A page holds one connection for its WebSocket and opens a few more while it loads;
// a teacher with a hundred pages open still has room.
constexpr int kMaxLoopbackConnections = 512;
// A page sends nothing on its WebSocket; anything larger is cut off.
constexpr qint64 kMaxWatcherMessageBytes = 1024;
constexpr qint64 kMaxControlBytes = 1024;
// Wrong class codes before the teacher is told someone may be guessing: a class mistypes
// a few.
constexpr int64_t kWrongCodesTold = 20;

constexpr char kNeedKey[] = "Нужен ключ учителя";
// The live page's report holds this lesson's runs, not the whole journal.
constexpr char kLessonRecords[] = "записи этого урока";
constexpr char kTooManyPages[] = "Открыто слишком много страниц наблюдения";
constexpr char kNeedKeyPage[] =
    "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>Класс: "
    "наблюдение</title></head><body><h1>Нужен ключ учителя</h1><p>С другого компьютера "
    "страница открывается только с ключом, который показал сервер класса при запуске: "
    "/live?key=КЛЮЧ</p></body></html>";

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameKey(const QByteArray& given, const std::string& key) {
  if (key.empty() || static_cast<size_t>(given.size()) != key.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < key.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ key[i]);
  return difference == 0;
}

bool IsLoopback(const QHostAddress& address) {
  bool mapped = false;
  const quint32 ipv4 = address.toIPv4Address(&mapped);
  if (mapped) return QHostAddress(ipv4).isLoopback();
  return address.isLoopback();
}

// The teacher's own machine: a request from loopback, to a loopback name. A page of
// another site whose name was pointed at 127.0.0.1 sends its own name and is not taken.
bool FromTeachersMachine(const QHttpServerRequest& request) {
  if (!IsLoopback(request.remoteAddress())) return false;
  QByteArray host = request.value("Host");
  const qsizetype colon = host.lastIndexOf(':');
  if (colon >= 0 && !host.endsWith(']')) host.truncate(colon);
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// A browser names the page that opens a socket: only the live page itself, served from
// the address the socket is asked of, may open one. A page of another site that learnt
// the key may not; a program that is no browser sends no origin and needs the key alone.
bool FromOwnPage(const QWebSocket& socket) {
  const QString origin = socket.origin();
  if (origin.isEmpty()) return true;
  const QUrl page(origin);
  const QUrl asked = socket.requestUrl();
  const int pagePort = page.port(page.scheme() == "https" ? 443 : 80);
  const int askedPort = asked.port(asked.scheme() == "wss" ? 443 : 80);
  return (page.scheme() == "http" || page.scheme() == "https") && !page.host().isEmpty() &&
         page.host().compare(asked.host(), Qt::CaseInsensitive) == 0 && pagePort == askedPort;
}

QByteArray QueryKey(const QUrl& url) {
  return QUrlQuery(url).queryItemValue("key", QUrl::FullyDecoded).toUtf8();
}

QHttpServerResponse JsonReply(const std::string& body, QHttpServerResponse::StatusCode status) {
  QHttpServerResponse response(kJson, QByteArray::fromStdString(body), status);
  SetResponseHeader(response, "Cache-Control", "no-store");
  return response;
}

QHttpServerResponse Refused(const char* why, QHttpServerResponse::StatusCode status) {
  return JsonReply("{\"error\":" + JsonString(why) + "}", status);
}

// A plain TCP listener that cuts off a connection sending more than a browser would
// before it is answered, and takes only so many connections at once. A connection
// counts while its socket is connected: the HTTP server cuts every signal of a socket
// it upgrades to a WebSocket, so neither the socket's end nor its deletion can be
// relied on to be told, and the count is taken anew from the sockets themselves.
class TLoopbackListener : public QTcpServer {
 public:
  using QTcpServer::QTcpServer;

 protected:
  void incomingConnection(qintptr handle) override {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle) || Connected() >= kMaxLoopbackConnections) {
      socket->abort();
      socket->deleteLater();
      return;
    }
    sockets_.emplace_back(socket);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QIODevice::readyRead, socket, [socket, received] {
      *received += socket->bytesAvailable();
      if (*received > kMaxLoopbackRequestBytes) socket->abort();
    });
    connect(socket, &QIODevice::bytesWritten, socket, [received] { *received = 0; });
    addPendingConnection(socket);
  }

 private:
  // The sockets still connected; the others are forgotten (each is deleted by whoever
  // holds it: this listener, the HTTP server or a WebSocket).
  int Connected() {
    std::erase_if(sockets_, [](const QPointer<QTcpSocket>& socket) {
      return !socket || socket->state() == QAbstractSocket::UnconnectedState;
    });
    return static_cast<int>(sockets_.size());
  }

  std::vector<QPointer<QTcpSocket>> sockets_;
};

}  // namespace

std::string MakeTeacherKey() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex().toStdString();
}

TLiveServer::TLiveServer(TClassRoom& room, std::string teacherKey, TGradeScale scale,
                         QObject* parent)
    : QObject(parent), room_(room), key_(std::move(teacherKey)), view_(scale) {
  // The lesson's runs from before this server started, then each record as it is written.
  room_.ForEachLessonRecord([this](const std::string& run, const TJournalRecord& record) {
    view_.SetRecord(run, record);
  });
  room_.SetRecordObserver([this](const std::string& run, const TJournalRecord& record) {
    view_.SetRecord(run, record);
  });
  timer_.setInterval(kPushMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { Push(); });
  AddRoutes(loopback_);
}

TLiveServer::~TLiveServer() {
  room_.SetRecordObserver(nullptr);
  // A socket closing as it goes must not reach back into the list being destroyed.
  for (const auto& watcher : watchers_) watcher->disconnect(this);
}

void TLiveServer::AddRoutes(QHttpServer& http) {
  http.route(kRouteLive, QHttpServerRequest::Method::Get,
             [this](const QHttpServerRequest& request) { return Page(request); });
  http.route(kRouteLiveCsv, QHttpServerRequest::Method::Get,
             [this](const QHttpServerRequest& request) { return Report(request, false); });
  http.route(kRouteLiveHtml, QHttpServerRequest::Method::Get,
             [this](const QHttpServerRequest& request) { return Report(request, true); });
  const std::pair<const char*, QString> controls[] = {
      {kRouteLiveAccepting, "accepting"}, {kRouteLiveEnd, "end"},
      {kRouteLiveRestart, "restart"},     {kRouteLiveRelease, "release"},
      {kRouteLiveRemove, "remove"},       {kRouteLiveMove, "move"}};
  for (const auto& [route, what] : controls) {
    http.route(route, QHttpServerRequest::Method::Post,
               [this, what](const QHttpServerRequest& request) { return Control(request, what); });
  }
  AcceptWebSocketsOn(http, kRouteLiveSocket, this);
  connect(&http, &QHttpServer::newWebSocketConnection, this, [this, &http] { TakeSockets(http); });
}

bool TLiveServer::ListenOnLoopback(quint16 port, QString* error) {
  auto* listener = new TLoopbackListener(this);
  if (!listener->listen(QHostAddress::LocalHost, port)) {
    *error = "127.0.0.1: " + listener->errorString();
    delete listener;
    return false;
  }
  loopbackPort_ = listener->serverPort();
  loopback_.bind(listener);
  return true;
}

QString TLiveServer::LoopbackUrl() const {
  if (loopbackPort_ == 0) return {};
  return "http://127.0.0.1:" + QString::number(loopbackPort_) + kRouteLive;
}

QHttpServerResponse TLiveServer::Page(const QHttpServerRequest& request) const {
  if (!FromTeachersMachine(request) && !SameKey(QueryKey(request.url()), key_)) {
    QHttpServerResponse refused("text/html; charset=utf-8", QByteArray(kNeedKeyPage),
                                QHttpServerResponse::StatusCode::Forbidden);
    return refused;
  }
  QFile file(kPagePath);
  file.open(QIODevice::ReadOnly);
  QByteArray page = file.readAll();
  page.replace(kKeyMark, QByteArray::fromStdString(key_));
  QHttpServerResponse response("text/html; charset=utf-8", page);
  SetResponseHeader(response, "Cache-Control", "no-store");
  // The key is in the page and in its links: no other site may frame it or learn them.
  SetResponseHeader(response, "X-Frame-Options", "DENY");
  SetResponseHeader(response, "Referrer-Policy", "no-referrer");
  SetResponseHeader(response, "Content-Security-Policy",
                    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                    "connect-src 'self'; img-src 'self'; frame-ancestors 'none'");
  return response;
}

QHttpServerResponse TLiveServer::Report(const QHttpServerRequest& request, bool html) {
  if (!SameKey(QueryKey(request.url()), key_)) {
    return Refused(kNeedKey, QHttpServerResponse::StatusCode::Forbidden);
  }
  std::vector<TJournalRecord> records;
  for (const TJournalRecord* run : view_.Runs()) records.push_back(*run);
  const std::vector<TReportRow> rows = ReportRows(records, {}, view_.Scale());
  if (html) {
    TReportHeading heading;
    heading.Scale = view_.Scale();
    heading.Made = std::time(nullptr);
    heading.Selection = kLessonRecords;
    const std::string page = FormatHtml(rows, QuestionStats(Filtered(records, {})), heading);
    QHttpServerResponse response("text/html; charset=utf-8", QByteArray::fromStdString(page));
    SetResponseHeader(response, "Cache-Control", "no-store");
    return response;
  }
  QHttpServerResponse response("text/csv; charset=utf-8",
                               QByteArray::fromStdString(FormatCsv(rows)));
  SetResponseHeader(response, "Content-Disposition", "attachment; filename=\"results.csv\"");
  SetResponseHeader(response, "Cache-Control", "no-store");
  return response;
}

QHttpServerResponse TLiveServer::Control(const QHttpServerRequest& request, const QString& what) {
  using Status = QHttpServerResponse::StatusCode;
  if (!SameKey(request.value(kTeacherKeyHeader), key_)) return Refused(kNeedKey, Status::Forbidden);
  if (request.body().size() > kMaxControlBytes) {
    return Refused("Слишком длинный запрос", Status::PayloadTooLarge);
  }
  QJsonParseError parse;
  const QJsonDocument body = QJsonDocument::fromJson(request.body(), &parse);
  if (parse.error != QJsonParseError::NoError || !body.isObject()) {
    return Refused("Запрос не понят", Status::BadRequest);
  }
  const QJsonObject fields = body.object();
  bool accepting = false;
  int64_t seat = 0;
  if (what == "accepting") {
    if (!fields["accepting"].isBool()) return Refused("Запрос не понят", Status::BadRequest);
    accepting = fields["accepting"].toBool();
  } else if (what == "restart" || what == "remove" || what == "move") {
    const QJsonValue number = fields["seat"];
    if (!number.isDouble() || number.toDouble() != static_cast<double>(number.toInteger())) {
      return Refused("Запрос не понят", Status::BadRequest);
    }
    seat = number.toInteger();
  } else if (what == "release") {
    const QJsonValue number = fields["test"];
    if (!number.isDouble() || number.toDouble() != static_cast<double>(number.toInteger())) {
      return Refused("Запрос не понят", Status::BadRequest);
    }
    seat = number.toInteger();
  }
  const TControlResult result = Act(what, accepting, seat);
  if (result == TControlResult::Done) return JsonReply("{\"ok\":true}", Status::Ok);
  const std::string refusal(ControlRefusal(result));
  const bool conflict = result == TControlResult::LessonEnded || result == TControlResult::RunsOpen;
  return Refused(refusal.c_str(), conflict ? Status::Conflict : Status::NotFound);
}

TControlResult TLiveServer::Act(const QString& what, bool accepting, int64_t number) {
  TControlResult result = TControlResult::Done;
  if (what == "accepting") {
    result = room_.SetAccepting(accepting);
  } else if (what == "end") {
    room_.EndSession();
  } else if (what == "release") {
    int open = 0;
    const bool fits = number >= 0 && number <= INT32_MAX;
    result = fits ? room_.ReleaseMistakes(static_cast<int32_t>(number), &open)
                  : TControlResult::NoSuchTest;
  } else if (what == "move"     ? !room_.MoveSeat(number)
             : what == "remove" ? !room_.RemoveSeat(number)
                                : !room_.LetStartAgain(number)) {
    result = TControlResult::NoSuchSeat;
  }
  if (result == TControlResult::Done) Push();
  return result;
}

void TLiveServer::TakeSockets(QHttpServer& http) {
  while (http.hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = http.nextPendingWebSocketConnection();
    if (!socket) break;
    const bool allowed = SameKey(QueryKey(socket->requestUrl()), key_) &&
                         socket->requestUrl().path() == kRouteLiveSocket && FromOwnPage(*socket);
    if (!allowed || static_cast<int>(watchers_.size()) >= kMaxWatchers) {
      // A refused key is told apart from a full house: the page gives up on the one
      // and tries again later on the other.
      socket->close(allowed ? kCloseTryAgainLater : QWebSocketProtocol::CloseCodePolicyViolated,
                    QString::fromUtf8(allowed ? kTooManyPages : kNeedKey));
      socket.release()->deleteLater();
      continue;
    }
    QWebSocket* watcher = socket.get();
    watcher->setMaxAllowedIncomingMessageSize(kMaxWatcherMessageBytes);
    watcher->setMaxAllowedIncomingFrameSize(kMaxWatcherMessageBytes);
    connect(watcher, &QWebSocket::disconnected, this, [this, watcher] {
      for (auto at = watchers_.begin(); at != watchers_.end(); ++at) {
        if (at->get() != watcher) continue;
        at->release()->deleteLater();
        watchers_.erase(at);
        break;
      }
      if (watchers_.empty()) timer_.stop();
    });
    // The pages already watching are told what changed first, so the new one starts
    // from the same state and is then told only what changes after.
    Push();
    watcher->sendTextMessage(
        QString::fromStdString(view_.AllJson(std::chrono::system_clock::now())));
    watchers_.push_back(std::move(socket));
    if (!timer_.isActive()) timer_.start();
  }
}

void TLiveServer::Push() {
  view_.SetSeats(room_.Snapshot());
  std::string codes;
  if (room_.WrongCodes() >= kWrongCodesTold) {
    codes = "Неверный код класса вводили " + std::to_string(room_.WrongCodes()) + " раз с " +
            std::to_string(room_.CodeGuessers()) +
            " адресов: возможно, кто-то подбирает код. Сервер принимает не больше 30 "
            "неверных кодов в минуту.";
  }
  view_.SetSession(room_.Accepting(), room_.Ended(), room_.SavingTrouble(), codes);
  std::vector<TLiveView::TLiveTest> tests;
  for (const TClassTest& test : room_.Tests().Tests) {
    tests.push_back({test.Id, test.Title, room_.MistakesReleased(test.Id)});
  }
  view_.SetTests(std::move(tests));
  const std::string changes = view_.TakeChangesJson(std::chrono::system_clock::now());
  if (changes.empty()) return;
  const QString message = QString::fromStdString(changes);
  for (const auto& watcher : watchers_) watcher->sendTextMessage(message);
}
