// SPDX-License-Identifier: GPL-3.0-or-later
// No graded answer is lost: the real class server killed under a class's load, and its
// journal's disk filled, with pupils played by the pupil side's own client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
