// SPDX-License-Identifier: GPL-3.0-or-later
// The live view's HTTP edge on loopback: who gets the page, the controls and the
// pushes, and that the reports are quizresults' own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "kit/class/ClassRoutes.h"
#include "kit/report/Report.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/live/LiveFixture.h"

namespace {

using namespace std::chrono_literals;
using THeaders = QList<std::pair<QByteArray, QByteArray>>;

// A page's text without the minute it was made, which two pages made apart may differ in.
std::string WithoutTimeMade(std::string page) {
  // Both pages go through this before they are compared, so only the stretch from the mark up to
  // the closing tag is dropped. A page without the mark comes back whole, and one with no closing
  // tag after it loses everything from the mark on.
  const std::string mark = "Составлено ";
  const size_t from = page.find(mark);
  if (from == std::string::npos) return page;
  const size_t to = page.find("</p>", from);
  return page.erase(from, to == std::string::npos ? std::string::npos : to - from);
}

// The rows pair the Host header with the address asked for: a loopback name needs no key, while
// another name gets the page only with the right key in the query.
TEST(LivePage, OpensOnTheTeachersMachineAndElsewhereOnlyWithTheKey) {
  TLiveClass live(1);
  ASSERT_FALSE(live.Url.isEmpty());
  const QByteArray port = QByteArray::number(live.Port());
  const struct {
    const char* Name;
    QByteArray Target;
    QByteArray Host;
    int Status;
  } cases[] = {
      {"loopback", kRouteLive, "127.0.0.1:" + port, 200},
      {"localhost", kRouteLive, "localhost:" + port, 200},
      {"another name pointed here", kRouteLive, "school.example:" + port, 403},
      {"another name with the key", QByteArray("/live?key=") + kTeacherKey, "school.example", 200},
      {"another name with a wrong key", "/live?key=0123", "school.example", 403},
      {"no such page", "/live/nothing", "127.0.0.1:" + port, 404},
      {"the socket's address without an upgrade", "/live/socket?key=" + QByteArray(kTeacherKey),
       "127.0.0.1:" + port, 400},
  };
  for (const auto& c : cases) {
    const THttpReply reply = HttpRequest(live.Port(), "GET", c.Target, {{"Host", c.Host}});
    EXPECT_EQ(reply.Status, c.Status) << c.Name;
    // The page carries the key in its own text, so a 200 must contain it and no refusal may give
    // it away. The 403, 404 and 400 rows are all held to this.
    EXPECT_EQ(reply.Body.contains(kTeacherKey), c.Status == 200) << c.Name;
  }
  THttpReply page = HttpRequest(live.Port(), "GET", kRouteLive);
  EXPECT_TRUE(page.Headers["content-type"].startsWith("text/html"))
      << page.Headers["content-type"].constData();
  EXPECT_EQ(page.Headers["x-frame-options"], "DENY");
  // The body holds the key, so a browser must not keep a copy of the page.
  EXPECT_EQ(page.Headers["cache-control"], "no-store");
  EXPECT_TRUE(page.Headers["content-security-policy"].contains("frame-ancestors 'none'"));
  // Self-contained: nothing to fetch from elsewhere.
  EXPECT_FALSE(page.Body.contains("src=\"http")) << "a script from elsewhere";
  EXPECT_FALSE(page.Body.contains("@import")) << "a style from elsewhere";
}

// The order matters: refused and malformed requests come first and must leave the room as it was,
// then each control acts, and ending the session comes last because it cannot be undone by opening
// the room again.
TEST(LiveControls, ActOnlyWithTheKey) {
  TLiveClass live(3);
  TClassRoom& room = live.Class.Room();
  ASSERT_TRUE(live.Class.Answer(0, true));
  const THeaders withKey = {{"X-Quizkit-Key", kTeacherKey}};
  const THeaders wrongKey = {{"X-Quizkit-Key", "ffffffffffffffffffffffffffffffff"}};
  // A seat missing from the snapshot also reads as Answering, so this cannot show that a seat was
  // removed. The removal is checked by the size of the snapshot instead.
  auto state = [&room](int64_t seat) {
    for (const TSeatView& view : room.Snapshot()) {
      if (view.Seat == seat) return view.State;
    }
    return TSeatState::Answering;
  };
  // Seat numbers are given out by the room and need not equal the pupil's index, so the request
  // bodies are built from the number asked for here.
  const int64_t first = live.Class.Seat(0);
  const QByteArray restartFirst = "{\"seat\":" + QByteArray::number(first) + "}";

  // Refused: no key, a wrong key, the key in the address instead of the header.
  const struct {
    const char* Name;
    QByteArray Target;
    THeaders Headers;
    QByteArray Body;
  } refused[] = {
      {"stop, no key", kRouteLiveAccepting, {}, "{\"accepting\":false}"},
      {"stop, wrong key", kRouteLiveAccepting, wrongKey, "{\"accepting\":false}"},
      {"stop, key in the address",
       QByteArray("/live/accepting?key=") + kTeacherKey,
       {},
       "{\"accepting\":false}"},
      {"restart, no key", kRouteLiveRestart, {}, restartFirst},
      {"remove, wrong key", kRouteLiveRemove, wrongKey, restartFirst},
      {"end, wrong key", kRouteLiveEnd, wrongKey, "{}"},
  };
  // Each body here is well formed, so the 403 can come only from the key. The key in the address
  // carries the right value and is still refused: the controls take it from the header alone.
  for (const auto& c : refused) {
    EXPECT_EQ(HttpRequest(live.Port(), "POST", c.Target, c.Headers, c.Body).Status, 403) << c.Name;
  }
  // The status alone would not show a control that acted and then refused, so the room itself is
  // asked too.
  EXPECT_TRUE(room.Accepting());
  EXPECT_EQ(state(first), TSeatState::Answering);
  EXPECT_EQ(state(live.Class.Seat(1)), TSeatState::Answering);

  // Bad requests with the key change nothing either.
  const struct {
    const char* Name;
    QByteArray Target;
    QByteArray Body;
    int Status;
  } bad[] = {
      {"not JSON", kRouteLiveAccepting, "stop", 400},
      {"no flag", kRouteLiveAccepting, "{}", 400},
      {"flag not a bool", kRouteLiveAccepting, "{\"accepting\":\"no\"}", 400},
      {"seat not a number", kRouteLiveRestart, "{\"seat\":\"1\"}", 400},
      {"seat a fraction", kRouteLiveRestart, "{\"seat\":1.5}", 400},
      {"no such seat", kRouteLiveRestart, "{\"seat\":999}", 404},
      {"no such seat to remove", kRouteLiveRemove, "{\"seat\":999}", 404},
      {"too long", kRouteLiveEnd, "{\"x\":\"" + QByteArray(4000, 'x') + "\"}", 413},
  };
  // A fraction is a malformed seat (400), not one to be rounded, while 999 is a proper number that
  // names nobody (404). The long body is 4008 bytes and goes to the end control, so if it were
  // obeyed the Accepting check below would fail.
  for (const auto& c : bad) {
    EXPECT_EQ(HttpRequest(live.Port(), "POST", c.Target, withKey, c.Body).Status, c.Status)
        << c.Name;
  }
  EXPECT_TRUE(room.Accepting());
  EXPECT_EQ(state(first), TSeatState::Answering);

  // With the key each control acts.
  EXPECT_EQ(HttpRequest(live.Port(), "POST", kRouteLiveAccepting, withKey, "{\"accepting\":false}")
                .Status,
            200);
  // The room is read straight after the reply, so a control must have done its work before it
  // answers 200.
  EXPECT_FALSE(room.Accepting());
  EXPECT_EQ(
      HttpRequest(live.Port(), "POST", kRouteLiveAccepting, withKey, "{\"accepting\":true}").Status,
      200);
  EXPECT_TRUE(room.Accepting());
  EXPECT_EQ(HttpRequest(live.Port(), "POST", kRouteLiveRestart, withKey, restartFirst).Status, 200);
  // A restarted seat stays in the snapshot with its new state; it is not dropped as a removed one
  // is.
  EXPECT_EQ(state(first), TSeatState::Restarted);
  const QByteArray removeThird = "{\"seat\":" + QByteArray::number(live.Class.Seat(2)) + "}";
  EXPECT_EQ(HttpRequest(live.Port(), "POST", kRouteLiveRemove, withKey, removeThird).Status, 200);
  // Three seats less the removed one: the restarted seat still counts.
  EXPECT_EQ(room.Snapshot().size(), 2u) << "the seat taken away";
  EXPECT_EQ(HttpRequest(live.Port(), "POST", kRouteLiveEnd, withKey, "{}").Status, 200);
  EXPECT_FALSE(room.Accepting());
  // The second pupil was still answering, so this run is the one that ending the session has to
  // close.
  EXPECT_EQ(state(live.Class.Seat(1)), TSeatState::Ended);
  EXPECT_EQ(
      HttpRequest(live.Port(), "POST", kRouteLiveAccepting, withKey, "{\"accepting\":true}").Status,
      409)
      << "an ended session takes no new runs";
  EXPECT_FALSE(room.Accepting());
}

TEST(LiveControls, ReleaseMistakesOnlyWithTheKeyAndOnceNoRunIsAnswered) {
  TLiveClass live(2);
  TClassRoom& room = live.Class.Room();
  // The first pupil answers 35 times, 12 right (k = 0, 3, ... 33) and 23 wrong, while the second
  // has not answered at all. That leaves the second pupil's run as the one that holds the release
  // back.
  for (int k = 0; k < 35; ++k) ASSERT_TRUE(live.Class.Answer(0, k % 3 == 0));
  const THeaders withKey = {{"X-Quizkit-Key", kTeacherKey}};
  // A value that is not a whole number is malformed (400); a whole number outside the list of
  // tests is unknown (404). 1e12 does not fit 32 bits, so the range has to be checked before any
  // narrowing. The class serves a single test, number 0.
  const struct {
    const char* Name;
    THeaders Headers;
    QByteArray Body;
    int Status;
  } cases[] = {
      {"no key", {}, "{\"test\":0}", 403},
      {"wrong key", {{"X-Quizkit-Key", "ffffffffffffffffffffffffffffffff"}}, "{\"test\":0}", 403},
      {"no test", withKey, "{}", 400},
      {"test not a number", withKey, "{\"test\":\"0\"}", 400},
      {"test a fraction", withKey, "{\"test\":0.5}", 400},
      {"no such test", withKey, "{\"test\":7}", 404},
      {"a test beyond any", withKey, "{\"test\":1e12}", 404},
      {"a negative test", withKey, "{\"test\":-1}", 404},
      {"the second pupil still answers", withKey, "{\"test\":0}", 409},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HttpRequest(live.Port(), "POST", kRouteLiveRelease, c.Headers, c.Body).Status,
              c.Status)
        << c.Name;
    // Checked after every row, so a request that released the mistakes and still answered with an
    // error is caught at the row that did it.
    EXPECT_FALSE(room.MistakesReleased(0)) << c.Name;
  }
  // Ending the session closes the second pupil's run, so the very request that got 409 above now
  // gets 200.
  ASSERT_EQ(HttpRequest(live.Port(), "POST", kRouteLiveEnd, withKey, "{}").Status, 200);
  EXPECT_EQ(HttpRequest(live.Port(), "POST", kRouteLiveRelease, withKey, "{\"test\":0}").Status,
            200);
  EXPECT_TRUE(room.MistakesReleased(0));
}

// Takes the oldest message queued by the caller's handler, waiting for one if there is none. Call
// it after open(): a socket not yet opened is already unconnected, and the wait would end at once.
QJsonObject NextMessage(QWebSocket& socket, QList<QString>& messages,
                        std::chrono::milliseconds wait) {
  PumpUntil(
      [&] { return !messages.isEmpty() || socket.state() == QAbstractSocket::UnconnectedState; },
      wait);
  // Nothing came in time, or the socket closed first. The empty object has no "type", so the
  // callers' comparisons fail without a separate check.
  if (messages.isEmpty()) return {};
  return QJsonDocument::fromJson(messages.takeFirst().toUtf8()).object();
}

TEST(LiveSocket, PushesEverySeatThenEachChangeOnlyWithTheKey) {
  TLiveClass live(3, {"Иванов", "Петров <b>", "Сидоров"});
  const QString base = "ws://127.0.0.1:" + QString::number(live.Port()) + kRouteLiveSocket;

  // The handler is connected before open(), so that a message sent as soon as the socket opens
  // cannot be missed.
  QWebSocket stranger;
  QList<QString> strangerGot;
  QObject::connect(&stranger, &QWebSocket::textMessageReceived,
                   [&](const QString& m) { strangerGot << m; });
  stranger.open(QUrl(base + "?key=0000"));
  PumpUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; });
  // The condition is never true, so this runs the event loop for the whole 300 ms and gives a late
  // message the chance to show up.
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(strangerGot.isEmpty())
      << "a page without the key was told " << strangerGot.value(0).toStdString();
  EXPECT_EQ(stranger.state(), QAbstractSocket::UnconnectedState);

  QWebSocket teacher;
  QList<QString> got;
  QObject::connect(&teacher, &QWebSocket::textMessageReceived, [&](const QString& m) { got << m; });
  teacher.open(QUrl(base + "?key=" + kTeacherKey));
  const QJsonObject all = NextMessage(teacher, got, 5s);
  ASSERT_EQ(all["type"].toString(), "all");
  EXPECT_EQ(all["seats"].toArray().size(), 3);
  // The name arrives exactly as typed, tag included: the JSON is not escaped for HTML, so whatever
  // displays it has to treat it as text.
  EXPECT_EQ(all["seats"].toArray()[1].toObject()["pupil"].toString(), "Петров <b>");
  EXPECT_TRUE(all["accepting"].toBool());

  // The clock starts before the answer is given. The wait is 2 s against a limit of 1 s, so a push
  // that is merely slow fails on the time and not as a missing message.
  const auto answered = std::chrono::steady_clock::now();
  ASSERT_TRUE(live.Class.Answer(1, false));
  const QJsonObject changes = NextMessage(teacher, got, 2s);
  EXPECT_LT(std::chrono::steady_clock::now() - answered, 1s);
  ASSERT_EQ(changes["type"].toString(), "changes");
  const QJsonArray seats = changes["seats"].toArray();
  ASSERT_EQ(seats.size(), 1) << "only the seat that changed";
  EXPECT_EQ(seats[0].toObject()["seat"].toInteger(), live.Class.Seat(1));
  EXPECT_EQ(seats[0].toObject()["wrong"].toInt(), 1);
  // One answer has been given, so the pupil is now on question 2: the number is that of the
  // question being shown, counted from 1.
  EXPECT_EQ(seats[0].toObject()["question"].toInt(), 2);
  // Three seats are taken but only this pupil has answered, so one run counts as started.
  EXPECT_EQ(changes["summary"].toObject()["started"].toInt(), 1);

  // Nothing changed: nothing is sent.
  PumpUntil([] { return false; }, 500ms);
  EXPECT_TRUE(got.isEmpty()) << got.value(0).toStdString();
}

// Every row uses the right key, so the Origin header alone decides. Browsers send "null" for a
// sandboxed document, and a port is part of an origin, so another port on the same machine is
// another site.
TEST(LiveSocket, OpensOnlyForTheLivePageItself) {
  TLiveClass live(1, {"Иванов"});
  const QString port = QString::number(live.Port());
  const QUrl url("ws://127.0.0.1:" + port + "/live/socket?key=" + kTeacherKey);
  const struct {
    const char* Name;
    QString Origin;
    bool Opens;
  } cases[] = {
      {"the live page", "http://127.0.0.1:" + port, true},
      {"no browser", "", true},
      {"a page of another site with the key", "http://evil.example", false},
      {"another port of this machine", "http://127.0.0.1:8080", false},
      {"a sandboxed page", "null", false},
  };
  for (const auto& c : cases) {
    // The constructor's argument is the origin that the socket sends in its handshake.
    QWebSocket socket(c.Origin);
    QList<QString> got;
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&](const QString& m) { got << m; });
    socket.open(url);
    const QJsonObject all = NextMessage(socket, got, 3s);
    // Judged by the first message and not by the socket's state, because a refused socket may
    // still complete the handshake before the server closes it.
    EXPECT_EQ(all["type"].toString() == "all", c.Opens) << c.Name;
    socket.close();
    PumpUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
  }
}

// A WebSocket upgrade sent by hand, the way a page's reload or a broken client makes
// one; the socket is then closed, reset, or left to the server. The first bytes of the
// reply ("" when none came).
QByteArray RawUpgrade(quint16 port, const QByteArray& key, int how) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!PumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 2s)) return {};
  socket.write("GET /live/socket?key=" + key +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  // Ends at the first byte of the reply or when the connection drops, whichever comes first; a
  // silent server costs 2 s.
  PumpUntil(
      [&] {
        return socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState;
      },
      2s);
  // Twelve bytes are exactly "HTTP/1.1 101", enough to tell an accepted upgrade from a refusal.
  const QByteArray reply = socket.read(12);
  // None of the three ways sends a WebSocket close frame, so the server has to notice the end from
  // the TCP connection itself.
  if (how == 0) socket.close();
  if (how == 1) socket.abort();
  if (how == 2) socket.disconnectFromHost();
  return reply;
}

TEST(LiveSocket, EveryClosedRefusedOrFailedSocketIsReleasedAndAHundredPagesMayWatch) {
  TLiveClass live(2);
  const quint16 port = live.Port();
  // 500 reloads of every kind: closed, reset, left half-way, with the key and without.
  int upgraded = 0;
  QElapsedTimer reloading;
  reloading.start();
  // One reload can wait up to 4 s, 2 s to connect and 2 s for the reply, so 500 stalled ones would
  // take over half an hour. After a minute the loop gives up and the count below falls short.
  for (int k = 0; k < 500 && reloading.elapsed() < 60000; ++k) {
    // Every fifth reload has a wrong key, 100 of the 500, and these are expected to get 101 as
    // well: a wrong key is refused after the upgrade, by a close code. As 3 and 5 share no factor,
    // each way of leaving meets both keys.
    const QByteArray key = k % 5 == 4 ? QByteArray("0000") : QByteArray(kTeacherKey);
    if (RawUpgrade(port, key, k % 3).startsWith("HTTP/1.1 101")) ++upgraded;
  }
  EXPECT_EQ(upgraded, 500) << "reloads were refused";
  EXPECT_EQ(HttpRequest(port, "GET", "/live").Status, 200) << "the page died after 500 reloads";

  // A hundred pages at once, each told every seat.
  const QString base = "ws://127.0.0.1:" + QString::number(port) + "/live/socket?key=";
  // Held by pointer because a QWebSocket can be neither copied nor moved when the vector grows.
  std::vector<std::unique_ptr<QWebSocket>> pages;
  int told = 0;
  const auto openPage = [&] {
    auto& page = pages.emplace_back(std::make_unique<QWebSocket>());
    QObject::connect(page.get(), &QWebSocket::textMessageReceived, [&told](const QString& m) {
      // Only the full message counts, so later pushes of changes do not raise the number. The
      // match is on the raw text and relies on the JSON having no spaces.
      if (m.contains("\"type\":\"all\"")) ++told;
    });
    page->open(QUrl(base + kTeacherKey));
  };
  for (int k = 0; k < 100; ++k) openPage();
  EXPECT_TRUE(PumpUntil([&] { return told == 100; }, 20s)) << told << " of 100 pages told";
  EXPECT_EQ(HttpRequest(port, "GET", "/live").Status, 200) << "100 pages open: the page died";

  // A page with a refused key is told so (1008), one too many is asked to wait (4013).
  // The codes compare as numbers: 4013 is none of the enum's own values.
  const auto closeCode = [&](const QByteArray& key) -> int {
    QWebSocket page;
    page.open(QUrl(base + key));
    // A new QWebSocket already reports the normal close code, so being unconnected is not enough
    // to stop on. If no other code comes within 5 s, whatever is there is returned and the
    // comparison fails.
    PumpUntil(
        [&] {
          return page.state() == QAbstractSocket::UnconnectedState &&
                 page.closeCode() != QWebSocketProtocol::CloseCodeNormal;
        },
        5s);
    return page.closeCode();
  };
  EXPECT_EQ(closeCode("0000"), static_cast<int>(QWebSocketProtocol::CloseCodePolicyViolated));
  // Goes on from the hundred pages already open up to the limit. The count of pages told is not
  // reset, so it has to reach the limit itself.
  for (int k = 100; k < kMaxWatchers; ++k) openPage();
  EXPECT_TRUE(PumpUntil([&] { return told == kMaxWatchers; }, 20s)) << told;
  // The key is right this time, so only the lack of a free place can turn the page away.
  EXPECT_EQ(closeCode(kTeacherKey), static_cast<int>(kCloseTryAgainLater));

  // All closed: the pages' places are free again.
  for (auto& page : pages) page->close();
  pages.clear();
  // The server learns of the closed sockets through the event loop, so it gets half a second to
  // free their places before the next page asks for one.
  PumpUntil([] { return false; }, 500ms);
  QWebSocket again;
  bool againTold = false;
  QObject::connect(&again, &QWebSocket::textMessageReceived,
                   [&](const QString&) { againTold = true; });
  again.open(QUrl(base + kTeacherKey));
  EXPECT_TRUE(PumpUntil([&] { return againTold; }, 5s)) << "a page after the others closed";
}

TEST(LiveReports, AreQuizresultsReportsOfTheSessionsJournal) {
  TLiveClass live(4);
  for (int round = 0; round < 35; ++round) {
    // In each round exactly one of the three pupils is wrong. Over 35 rounds that makes 23, 24 and
    // 23 right answers.
    for (int pupil = 0; pupil < 3; ++pupil)
      ASSERT_TRUE(live.Class.Answer(pupil, (round + pupil) % 3 != 0));
  }
  // The fourth pupil stops after one answer, so the reports also have to deal with a run that is
  // not finished.
  ASSERT_TRUE(live.Class.Answer(3, true));
  const std::string key = std::string("?key=") + kTeacherKey;
  const THttpReply csv =
      HttpRequest(live.Port(), "GET", QByteArray::fromStdString(kRouteLiveCsv + key));
  const THttpReply html =
      HttpRequest(live.Port(), "GET", QByteArray::fromStdString(kRouteLiveHtml + key));
  ASSERT_EQ(csv.Status, 200);
  ASSERT_EQ(html.Status, 200);

  // The expected reports are built from the files on disk, so pending records must be written
  // before they are read. The server's reports were fetched earlier and must be complete without
  // this call.
  live.Class.Room().FlushJournal();
  std::vector<TJournalRecord> journal = JournalRecords(live.Journal.Path());
  ASSERT_EQ(journal.size(), 4u);
  const std::vector<TReportRow> rows = ReportRows(journal, {}, TGradeScale{});
  EXPECT_EQ(csv.Body.toStdString(), FormatCsv(rows));
  TReportHeading heading;
  // The minute may differ from the one in the server's page, which is why both pages lose it
  // before they are compared. The selection has to match word for word.
  heading.Made = std::time(nullptr);
  heading.Selection = "записи этого урока";
  EXPECT_NE(html.Body.indexOf("Отбор: записи этого урока."), -1) << "the lesson's report";
  EXPECT_EQ(WithoutTimeMade(html.Body.toStdString()),
            WithoutTimeMade(FormatHtml(rows, QuestionStats(Filtered(journal, {})), heading)));

  // Unlike the page itself, the reports need the key even on the teacher's own machine.
  EXPECT_EQ(HttpRequest(live.Port(), "GET", kRouteLiveCsv).Status, 403);
  EXPECT_EQ(HttpRequest(live.Port(), "GET", "/live/report.html?key=x").Status, 403);
}

}  // namespace

// The sockets and PumpUntil depend on Qt's event loop, so the application object has to exist
// before the tests run and outlive them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
