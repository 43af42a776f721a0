// SPDX-License-Identifier: GPL-3.0-or-later
// No graded answer is lost: the real class server killed under a class's load, and its
// journal's disk filled, with pupils played by the pupil side's own client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QThread>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/ScratchDir.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 3000;

// One test of thirty questions of three answers; the right answer is "да".
void WriteKit(const fs::path& kit) {
  WriteFile(kit / "TESTINFO.DAT", "Физика\r\nphys.dat\r\n");
  std::string bank;
  for (int q = 0; q < 30; ++q) {
    bank += "Вопрос " + std::to_string(q) + "\n3\nда\nнет\nне знаю\n\n";
  }
  WriteFile(kit / "phys.dat", bank);
  fs::create_directories(kit / "results");
}

int RightSlot(const TClassScreen& screen) {
  return static_cast<int>(std::find(screen.Answers.begin(), screen.Answers.end(), "да") -
                          screen.Answers.begin());
}

std::string PupilName(int pupil) { return "Ученик " + std::to_string(pupil); }

// Answers each pupil's run has in the journal.
std::map<std::string, size_t> JournalAnswers(const fs::path& journal) {
  std::map<std::string, size_t> answers;
  for (const TJournalRecord& record : JournalRecords(journal)) {
    answers[record.Pupil] = std::max(answers[record.Pupil], record.Answers.size());
  }
  return answers;
}

TEST(ClassDurabilityTest, EveryVerdictGivenBeforeTheServerIsKilledIsInTheJournal) {
  TScratchDir scratch;
  const fs::path kit = scratch.Path() / "kit";
  const fs::path teacher = scratch.Path() / "teacher";
  WriteKit(kit);
  constexpr int kPupils = 8;
  constexpr int kKills = 3;
  // The answers each pupil was given a verdict for, all rounds together.
  std::map<std::string, size_t> acknowledged;
  std::mutex mutex;
  for (int round = 0; round < kKills; ++round) {
    TClassServerProcess server(kit, teacher);
    ASSERT_FALSE(server.Address.empty()) << "round " << round;
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<QThread>> pupils;
    for (int pupil = 0; pupil < kPupils; ++pupil) {
      pupils.emplace_back(QThread::create([&, pupil] {
        TClassClient client(server.Address,
                            scratch.Path() / ("pupil " + std::to_string(pupil)) / "pins.txt");
        const TCall joined = client.Post(
            "/join", JoinRequestJson({server.Code, PupilName(pupil), "7Б", 0}), kTimeoutMs);
        TJoinReply join;
        if (joined.Result != TCallResult::Ok || !ParseJoinReply(joined.Body, &join)) return;
        TClassScreen screen = join.Screen;
        // A pupil answers about four times a second, inside a seat's share of requests,
        // never more than a run holds.
        for (int k = 0; k < 200 && !stop && !screen.Finished; ++k) {
          const TCall call = client.Post(
              "/answer", AnswerRequestJson({join.Token, screen.Answered, RightSlot(screen)}),
              kTimeoutMs);
          TAnswerReply reply;
          if (call.Result != TCallResult::Ok || !ParseAnswerReply(call.Body, &reply)) break;
          screen = reply.Screen;
          {
            std::lock_guard<std::mutex> lock(mutex);
            size_t& given = acknowledged[PupilName(pupil)];
            given = std::max(given, static_cast<size_t>(screen.Answered));
          }
          QThread::msleep(250);
        }
      }));
      pupils.back()->start();
    }
    // Killed at a different moment each round, while the class answers.
    QThread::msleep(static_cast<unsigned long>(1200 + 350 * round));
    server.Kill();
    stop = true;
    for (const auto& pupil : pupils) ASSERT_TRUE(pupil->wait(3 * kTimeoutMs));
  }
  // The next server takes up the log: every answer that had its verdict is in a record.
  TClassServerProcess last(kit, teacher);
  ASSERT_FALSE(last.Address.empty());
  const std::map<std::string, size_t> journal = JournalAnswers(kit / "results");
  size_t total = 0;
  for (const auto& [pupil, given] : acknowledged) {
    total += given;
    const auto found = journal.find(pupil);
    ASSERT_NE(found, journal.end()) << pupil;
    EXPECT_GE(found->second, given) << pupil;
  }
  EXPECT_GT(total, static_cast<size_t>(kPupils * kKills)) << "the class hardly answered";
}

TEST(ClassDurabilityTest, AFullJournalDiskStopsVerdictsAndNothingIsLostWhenSpaceReturns) {
  if (!CanMountSmallDisk()) {
    if (std::getenv("CI") != nullptr) FAIL() << "CI must be able to make a mount namespace";
    GTEST_SKIP() << "needs root to mount a small disk in a private mount namespace";
  }
  TScratchDir scratch;
  const fs::path kit = scratch.Path() / "kit";
  WriteKit(kit);
  TClassServerProcess server(kit, scratch.Path() / "teacher", 0, {}, OnSmallDisk(kit / "results"));
  ASSERT_FALSE(server.Address.empty());
  // The journal as the server sees it, on its own small disk.
  const fs::path journal =
      fs::path("/proc") / std::to_string(server.Pid()) / "root" / (kit / "results").relative_path();
  TClassClient pupil(server.Address, scratch.Path() / "pupil" / "pins.txt");
  TCall call = pupil.Post("/join", JoinRequestJson({server.Code, "Иванов", "7Б", 0}), kTimeoutMs);
  TJoinReply join;
  ASSERT_TRUE(ParseJoinReply(call.Body, &join)) << call.Refusal.Message;
  TClassScreen screen = join.Screen;
  auto answer = [&] {
    call = pupil.Post(
        "/answer", AnswerRequestJson({join.Token, screen.Answered, RightSlot(screen)}), kTimeoutMs);
    TAnswerReply reply;
    if (call.Result != TCallResult::Ok || !ParseAnswerReply(call.Body, &reply)) return false;
    EXPECT_TRUE(reply.Right);
    screen = reply.Screen;
    return true;
  };
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(answer());

  ASSERT_GT(FillDisk(journal / "filler"), 0u);
  // A few answers may still fit the log's last page; then no verdict is given.
  bool refused = false;
  for (int k = 0; k < 20 && !refused; ++k) {
    if (answer()) continue;
    refused = true;
    EXPECT_EQ(call.Result, TCallResult::Refused);
    EXPECT_EQ(call.Refusal.Refusal, TRefusal::CannotSave);
    EXPECT_NE(call.Refusal.Message.find("не может сохранить"), std::string::npos);
  }
  ASSERT_TRUE(refused) << "verdicts went on with the journal's disk full";

  // Space returns: the pupil's answer, sent again, is taken within the log's retry.
  fs::remove(journal / "filler");
  QElapsedTimer clock;
  clock.start();
  bool taken = false;
  while (!taken && clock.elapsed() < 10000) {
    // The server's own screen of the run: where the pupil goes on.
    TCall now = pupil.Post("/screen", TokenRequestJson({join.Token}), kTimeoutMs);
    ASSERT_EQ(now.Result, TCallResult::Ok);
    ASSERT_TRUE(ParseScreen(now.Body, &screen));
    taken = answer();
    if (!taken) QThread::msleep(200);
  }
  ASSERT_TRUE(taken);
  for (int k = 0; k < 40 && !screen.Finished && answer(); ++k) QThread::msleep(50);
  ASSERT_TRUE(screen.Finished);
  const auto records = JournalRecordsOnce(journal, [](const auto& records) {
    return records.size() == 1 && records[0].Status == "finished";
  });
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Status, "finished");
  EXPECT_EQ(records[0].Answers.size(), 35u);
  EXPECT_EQ(records[0].Correct, 35);
}

// The first message the live page is sent, asked for as a page on another machine is
// (the key in its address); empty when none came within five seconds.
QJsonObject FirstLiveMessage(int port, const std::string& key) {
  QWebSocket page;
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
  page.setSslConfiguration(ssl);
  QString first;
  QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString& message) {
    if (first.isEmpty()) first = message;
  });
  page.open(QUrl("wss://127.0.0.1:" + QString::number(port) + kRouteLiveSocket +
                 "?key=" + QString::fromStdString(key)));
  QElapsedTimer clock;
  clock.start();
  while (first.isEmpty() && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  page.close();
  return QJsonDocument::fromJson(first.toUtf8()).object();
}

// The seats of a live message: each seat's number with its pupil and state.
std::map<int, std::string> SeatsOf(const QJsonObject& message) {
  std::map<int, std::string> seats;
  for (const QJsonValue seat : message["seats"].toArray()) {
    seats[seat["seat"].toInt()] =
        seat["pupil"].toString().toStdString() + " " + seat["state"].toString().toStdString();
  }
  return seats;
}

TEST(ClassDurabilityTest, AServerKilledInALessonGoesOnWithItUntilTheLessonIsEnded) {
  TScratchDir scratch;
  const fs::path kit = scratch.Path() / "kit";
  const fs::path teacher = scratch.Path() / "teacher";
  const fs::path pins = scratch.Path() / "pupil" / "pins.txt";
  WriteKit(kit);
  std::string key;
  int port = 0;
  std::map<std::string, TJoinReply> runs;
  {
    TClassServerProcess server(kit, teacher);
    ASSERT_FALSE(server.Address.empty());
    key = server.TeacherKey();
    ASSERT_FALSE(key.empty());
    port = server.Port;
    TClassClient pupil(server.Address, pins);
    // Петров finishes, Иванов answers three questions, Сидоров has one on screen.
    for (const char* name : {"Петров", "Иванов", "Сидоров"}) {
      const TCall call =
          pupil.Post("/join", JoinRequestJson({server.Code, name, "7Б", 0}), kTimeoutMs);
      ASSERT_TRUE(ParseJoinReply(call.Body, &runs[name])) << name << call.Refusal.Message;
    }
    for (const auto& [name, answers] : {std::pair{"Петров", 35}, std::pair{"Иванов", 3}}) {
      TJoinReply& run = runs[name];
      for (int k = 0; k < answers; ++k) {
        const TCall call = pupil.Post(
            "/answer", AnswerRequestJson({run.Token, run.Screen.Answered, RightSlot(run.Screen)}),
            kTimeoutMs);
        TAnswerReply reply;
        ASSERT_TRUE(ParseAnswerReply(call.Body, &reply)) << name << " " << k;
        run.Screen = reply.Screen;
      }
    }
    ASSERT_TRUE(runs["Петров"].Screen.Finished);
    server.Kill();
  }

  TClassServerProcess server(kit, teacher, port);
  ASSERT_FALSE(server.Address.empty());
  EXPECT_NE(server.WaitFor("Урок продолжается").find("Урок продолжается"), std::string::npos);
  EXPECT_EQ(server.TeacherKey(), key) << "a page opened with the key must go on working";
  // The page's reports and pushes: every run, the finished one too, each seat by its number.
  const TRawReply csv =
      GetFromAddress("127.0.0.2", port, QByteArray::fromStdString(kRouteLiveCsv + ("?key=" + key)));
  ASSERT_EQ(csv.Status, 200);
  for (const char* name : {"Петров", "Иванов", "Сидоров"}) {
    EXPECT_NE(csv.Body.find(name), std::string::npos) << name << " missing from\n" << csv.Body;
  }
  const QJsonObject all = FirstLiveMessage(port, key);
  ASSERT_EQ(all["type"].toString(), "all");
  EXPECT_EQ(SeatsOf(all),
            (std::map<int, std::string>{
                {1, "Петров finished"}, {2, "Иванов answering"}, {3, "Сидоров answering"}}));
  EXPECT_EQ(all["summary"]["started"].toInt(), 3);
  EXPECT_EQ(all["summary"]["finished"].toInt(), 1);
  // The pupils go on with their tokens, at the questions on their screens.
  TClassClient pupil(server.Address, pins);
  for (const char* name : {"Иванов", "Сидоров"}) {
    const TCall call = pupil.Post("/screen", TokenRequestJson({runs[name].Token}), kTimeoutMs);
    TClassScreen screen;
    ASSERT_TRUE(ParseScreen(call.Body, &screen)) << name << call.Refusal.Message;
    EXPECT_EQ(screen.Answered, runs[name].Screen.Answered) << name;
    EXPECT_EQ(screen.Question, runs[name].Screen.Question) << name;
    EXPECT_EQ(screen.Answers, runs[name].Screen.Answers) << name;
  }
  // The teacher's old seat number still names the same pupil.
  EXPECT_NE(server.Type("заново 2", "(да/нет)").find("Иванов"), std::string::npos);
  server.Type("нет", "Отменено");

  // An ended lesson is over for good: the next server begins a new one, with a new key.
  EXPECT_NE(server.Type("конец", "(да/нет)").find("Закончить урок"), std::string::npos);
  EXPECT_NE(server.Type("да", "Сделано").find("Сделано"), std::string::npos);
  server.Kill();
  TClassServerProcess next(kit, teacher, port);
  ASSERT_FALSE(next.Address.empty());
  EXPECT_NE(next.WaitFor("Начат новый урок").find("Начат новый урок"), std::string::npos);
  const std::string newKey = next.TeacherKey();
  EXPECT_NE(newKey, key);
  EXPECT_EQ(
      GetFromAddress("127.0.0.2", port, QByteArray::fromStdString(kRouteLiveCsv + ("?key=" + key)))
          .Status,
      403);
  EXPECT_TRUE(SeatsOf(FirstLiveMessage(port, newKey)).empty());
  EXPECT_EQ(JournalRecords(kit / "results").size(), 3u) << "the journal keeps every run";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
