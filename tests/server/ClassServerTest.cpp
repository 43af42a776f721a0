// SPDX-License-Identifier: GPL-3.0-or-later
// The real class server on loopback, with pupils played by the pupil side's own client.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

#include "kit/bank/RandomSource.h"
#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/ScratchDir.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 3000;

// A kit of one test of thirty questions of three answers; the right answer is "да". So
// many that a question drawn anew is seldom the one that was on screen.
void WriteKit(const fs::path& kit) {
  WriteFile(kit / "TESTINFO.DAT", "Физика\r\nphys.dat\r\n");
  std::string bank;
  for (int q = 0; q < 30; ++q) {
    bank += "Вопрос " + std::to_string(q) + "\n3\nда\nнет\nне знаю\n\n";
  }
  WriteFile(kit / "phys.dat", bank);
}

int RightSlot(const TClassScreen& screen) {
  return static_cast<int>(std::find(screen.Answers.begin(), screen.Answers.end(), "да") -
                          screen.Answers.begin());
}

using TServer = TClassServerProcess;

// The journal once its one record holds this many answers: the server writes a record
// just after its reply, and a test that kills the server kills it after that record.
bool RecordHolds(const fs::path& journal, size_t answers) {
  const auto records = JournalRecordsOnce(journal, [answers](const auto& records) {
    return records.size() == 1 && records[0].Answers.size() == answers;
  });
  return records.size() == 1 && records[0].Answers.size() == answers;
}

class ClassServerTest : public ::testing::Test {
 protected:
  ClassServerTest() {
    WriteKit(kit_);
    fs::create_directories(kit_ / "results");
  }

  // Joins as the launcher does: with the run's secret the pupil's machine was given.
  TJoinReply Join(TClassClient& client, const std::string& code, const std::string& pupil) {
    std::string& secret = secrets_[pupil];
    const TCall call =
        client.Post(kRouteJoin, JoinRequestJson({code, pupil, "7Б", 0, secret}), kTimeoutMs);
    TJoinReply reply;
    EXPECT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
    EXPECT_TRUE(ParseJoinReply(call.Body, &reply));
    if (!reply.Secret.empty()) secret = reply.Secret;
    return reply;
  }

  TClassScreen Answer(TClassClient& client, const std::string& token, const TClassScreen& screen) {
    const TCall call = client.Post(
        kRouteAnswer, AnswerRequestJson({token, screen.Answered, RightSlot(screen)}), kTimeoutMs);
    TAnswerReply reply;
    EXPECT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
    EXPECT_TRUE(ParseAnswerReply(call.Body, &reply));
    EXPECT_TRUE(reply.Right);
    return reply.Screen;
  }

  TScratchDir scratch_;
  fs::path kit_ = scratch_.Path() / "kit";
  fs::path teacher_ = scratch_.Path() / "teacher";
  fs::path pins_ = scratch_.Path() / "pupil" / "pins.txt";
  std::map<std::string, std::string> secrets_;  // by pupil
};

TEST_F(ClassServerTest, APupilKilledMidwayAndTheServerKilledMidwayBothResume) {
  auto server = std::make_unique<TServer>(kit_, teacher_);
  ASSERT_FALSE(server->Address.empty());
  std::string token;
  TClassScreen screen;
  {
    TClassClient pupil(server->Address, pins_);
    const TJoinReply joined = Join(pupil, server->Code, "Иванов");
    token = joined.Token;
    screen = joined.Screen;
    for (int k = 0; k < 4; ++k) screen = Answer(pupil, token, screen);
  }
  // The pupil's machine starts again: the same run, at the same question.
  {
    TClassClient pupil(server->Address, pins_);
    const TJoinReply again = Join(pupil, server->Code, "Иванов");
    EXPECT_EQ(again.Token, token);
    EXPECT_EQ(again.Screen.Answered, 4);
    EXPECT_EQ(again.Screen.Question, screen.Question);
    EXPECT_EQ(again.Screen.Answers, screen.Answers);
  }
  // The server is killed and started again: the run goes on with the same token, at
  // the very question the pupil saw, its answers in the same slots.
  const TClassScreen before = screen;
  const std::string code = server->Code;
  ASSERT_TRUE(RecordHolds(kit_ / "results", 4));
  server->Kill();
  server = std::make_unique<TServer>(kit_, teacher_);
  ASSERT_FALSE(server->Address.empty());
  EXPECT_EQ(server->Code, code);
  TClassClient pupil(server->Address, pins_);
  TCall call = pupil.Post(kRouteScreen, TokenRequestJson({token}), kTimeoutMs);
  ASSERT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
  ASSERT_TRUE(ParseScreen(call.Body, &screen));
  EXPECT_EQ(screen.Answered, 4);
  EXPECT_EQ(screen.Correct, 4);
  EXPECT_EQ(screen.Question, before.Question);
  EXPECT_EQ(screen.Answers, before.Answers);
  // Its answer counts once, even sent again after a lost reply.
  screen = Answer(pupil, token, screen);
  call = pupil.Post(kRouteAnswer, AnswerRequestJson({token, 4, RightSlot(before)}), kTimeoutMs);
  ASSERT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
  TAnswerReply again;
  ASSERT_TRUE(ParseAnswerReply(call.Body, &again));
  EXPECT_TRUE(again.Right);
  EXPECT_EQ(again.Screen.Answered, 5);
  EXPECT_EQ(again.Screen.Correct, 5);
  while (!screen.Finished) screen = Answer(pupil, token, screen);
  EXPECT_EQ(screen.Correct, 35);
  ASSERT_TRUE(RecordHolds(kit_ / "results", 35));
  const auto records = JournalRecords(kit_ / "results");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Status, "finished");
  EXPECT_EQ(records[0].Answers.size(), 35u);
  EXPECT_EQ(records[0].Answers[4].Question, before.Question);
  EXPECT_EQ(records[0].Answers[4].Chosen, "да");
}

TEST_F(ClassServerTest, HostileRequestsAreRefusedAndTheServerGoesOn) {
  TServer server(kit_, teacher_);
  ASSERT_FALSE(server.Address.empty());
  TClassClient pupil(server.Address, pins_);
  const struct {
    const char* Name;
    const char* Path;
    std::string Body;
    TCallResult Expected;
    TRefusal Refusal;
  } cases[] = {
      {"wrong code", kRouteTests, TestsRequestJson("000000"), TCallResult::Refused,
       TRefusal::WrongCode},
      {"wrong code to join", kRouteJoin, JoinRequestJson({"x", "Иванов", "7Б", 0}),
       TCallResult::Refused, TRefusal::WrongCode},
      {"not JSON", kRouteAnswer, "\x01\x02garbage", TCallResult::Refused, TRefusal::BadRequest},
      {"made-up token", kRouteScreen, TokenRequestJson({"0123456789abcdef0123456789abcdef"}),
       TCallResult::Refused, TRefusal::UnknownToken},
      {"sign of life with a made-up token", kRouteAlive,
       TokenRequestJson({"0123456789abcdef0123456789abcdef"}), TCallResult::Refused,
       TRefusal::UnknownToken},
      {"sign of life that is not JSON", kRouteAlive, "{\"token\":", TCallResult::Refused,
       TRefusal::BadRequest},
      {"path into the kit", "/../TESTINFO.DAT", "{}", TCallResult::BadReply, TRefusal::None},
      {"oversized", kRouteJoin, std::string(512 * 1024, '{'), TCallResult::Unreachable,
       TRefusal::None},
  };
  for (const auto& c : cases) {
    const TCall call = pupil.Post(c.Path, c.Body, kTimeoutMs);
    EXPECT_EQ(call.Result, c.Expected) << c.Name;
    if (c.Expected == TCallResult::Refused) {
      EXPECT_EQ(call.Refusal.Refusal, c.Refusal) << c.Name;
      EXPECT_FALSE(call.Refusal.Message.empty()) << c.Name;
    }
  }
  // None of them began a run; and the server still serves (a join's run is recorded as
  // it is dealt, so the journal is looked at before it).
  EXPECT_TRUE(JournalRecords(kit_ / "results").empty());
  const TJoinReply joined = Join(pupil, server.Code, "Петров");
  EXPECT_EQ(joined.Screen.Answers.size(), 3u);
}

// Where the right answer stood on each screen of a run: its question and slot.
struct TDealt {
  int Question;
  int Slot;
  bool operator==(const TDealt&) const = default;
};

TEST_F(ClassServerTest, TheDealingCannotBeForeseenFromTheServersStartTime) {
  const auto started = std::time(nullptr);
  TServer server(kit_, teacher_);
  ASSERT_FALSE(server.Address.empty());
  TClassClient pupil(server.Address, pins_);
  TJoinReply joined = Join(pupil, server.Code, "Иванов");
  // After the first screen each answer draws the next question, then its right slot.
  TClassScreen screen = Answer(pupil, joined.Token, joined.Screen);
  std::vector<TDealt> seen;
  for (int k = 0; k < 20; ++k) {
    seen.push_back(
        {std::stoi(screen.Question.substr(screen.Question.find(' ') + 1)), RightSlot(screen)});
    screen = Answer(pupil, joined.Token, screen);
  }
  // A pupil who knows the server's generator tries every start second near the one the
  // server began in, as the old attack did, looking for the screens seen in its draws.
  int matched = 0;
  for (auto seed = started - 60; seed <= std::time(nullptr) + 5; ++seed) {
    SeedProcessRandom(static_cast<uint32_t>(seed));
    std::vector<int32_t> draws;
    for (int k = 0; k < 400; ++k) draws.push_back(ProcessRandom().Next());
    for (size_t at = 0; at + 2 * seen.size() <= draws.size(); ++at) {
      bool all = true;
      for (size_t k = 0; k < seen.size() && all; ++k) {
        all = TDealt{draws[at + 2 * k] % 30, draws[at + 2 * k + 1] % 3} == seen[k];
      }
      matched += all;
    }
  }
  EXPECT_EQ(matched, 0) << "the screens follow from a generator seeded with the time";
}

TEST_F(ClassServerTest, AClassmatesMachineCannotTakeOverARun) {
  TServer server(kit_, teacher_);
  ASSERT_FALSE(server.Address.empty());
  TClassClient pupil(server.Address, pins_);
  const TJoinReply joined = Join(pupil, server.Code, "Иванов");
  // Another machine of the class joins with the pupil's name, class and test: no token.
  const TRawReply takeover = PostFromAddress("127.0.0.2", server.Port, "/join",
                                             JoinRequestJson({server.Code, "Иванов", "7Б", 0}));
  EXPECT_EQ(takeover.Status, 409);
  EXPECT_EQ(takeover.Body.find(joined.Token), std::string::npos);
  TRefusalReply refusal;
  ASSERT_TRUE(ParseRefusal(takeover.Body, &refusal)) << takeover.Body;
  EXPECT_EQ(refusal.Refusal, TRefusal::RunElsewhere);
  // Even with the token (seen over a shoulder) it cannot answer for the pupil.
  const TRawReply stolen =
      PostFromAddress("127.0.0.2", server.Port, "/answer",
                      AnswerRequestJson({joined.Token, 0, RightSlot(joined.Screen)}));
  EXPECT_EQ(stolen.Status, 409);
  // The pupil's own machine goes on.
  const TClassScreen next = Answer(pupil, joined.Token, joined.Screen);
  EXPECT_EQ(next.Answered, 1);
  // A wrong secret, or a classmate's own, gives nothing either.
  const TJoinReply petrov = Join(pupil, server.Code, "Петров");
  for (const std::string& secret : {std::string(32, '0'), petrov.Secret}) {
    const TRawReply guessed =
        PostFromAddress("127.0.0.2", server.Port, "/join",
                        JoinRequestJson({server.Code, "Иванов", "7Б", 0, secret}));
    EXPECT_EQ(guessed.Status, 409) << secret;
    EXPECT_EQ(guessed.Body.find(joined.Token), std::string::npos) << secret;
  }
  // The pupil's own machine with a new address (DHCP after a reboot) holds the secret:
  // it is given its run, at its question.
  const TRawReply back =
      PostFromAddress("127.0.0.2", server.Port, "/join",
                      JoinRequestJson({server.Code, "Иванов", "7Б", 0, joined.Secret}));
  ASSERT_EQ(back.Status, 200) << back.Body;
  TJoinReply resumed;
  ASSERT_TRUE(ParseJoinReply(back.Body, &resumed)) << back.Body;
  EXPECT_EQ(resumed.Token, joined.Token);
  EXPECT_EQ(resumed.Screen.Question, next.Question);
}

TEST_F(ClassServerTest, ReleasedMistakesReachOnlyFinishedRunsAndANewRunNeedsLeave) {
  TServer server(kit_, teacher_);
  ASSERT_FALSE(server.Address.empty());
  TClassClient first(server.Address, pins_);
  TClassClient second(server.Address, pins_);
  const TJoinReply finished = Join(first, server.Code, "Иванов");
  TClassScreen screen = finished.Screen;
  for (int k = 0; k < 35; ++k) {
    // Every third answer wrong: the slot after the right one.
    const int slot = k % 3 == 0 ? (RightSlot(screen) + 1) % 3 : RightSlot(screen);
    const TCall call = first.Post(
        kRouteAnswer, AnswerRequestJson({finished.Token, screen.Answered, slot}), kTimeoutMs);
    TAnswerReply reply;
    ASSERT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
    ASSERT_TRUE(ParseAnswerReply(call.Body, &reply));
    screen = reply.Screen;
  }
  ASSERT_TRUE(screen.Finished);
  const TJoinReply answering = Join(second, server.Code, "Петров");
  const auto mistakes = [&](TClassClient& client, const std::string& token) {
    return client.Post(kRouteMistakes, TokenRequestJson({token}), kTimeoutMs);
  };
  EXPECT_EQ(mistakes(first, finished.Token).Refusal.Refusal, TRefusal::MistakesClosed);

  // Refused while Петров answers; then he leaves, and the release goes through.
  EXPECT_NE(server.Type("ошибки 0", "(да/нет)").find("«Физика»"), std::string::npos);
  EXPECT_NE(server.Type("да", "ещё решают: 1").find("ещё решают: 1"), std::string::npos);
  EXPECT_EQ(mistakes(first, finished.Token).Refusal.Refusal, TRefusal::MistakesClosed);
  ASSERT_EQ(second.Post(kRouteLeave, TokenRequestJson({answering.Token}), kTimeoutMs).Result,
            TCallResult::Ok);
  server.Type("ошибки 0", "(да/нет)");
  EXPECT_NE(server.Type("да", "Сделано.").find("Сделано."), std::string::npos);

  const TCall shown = mistakes(first, finished.Token);
  ASSERT_EQ(shown.Result, TCallResult::Ok) << shown.Refusal.Message;
  TMistakesReply reply;
  ASSERT_TRUE(ParseMistakesReply(shown.Body, &reply)) << shown.Body;
  EXPECT_FALSE(reply.Mistakes.empty());
  for (const TClassMistake& m : reply.Mistakes) {
    EXPECT_EQ(m.CorrectAnswer, "да") << m.Question;
    EXPECT_NE(m.Chosen, "да") << m.Question;
  }
  // Петров's unfinished run never shows its mistakes; nor does a forged token.
  EXPECT_EQ(mistakes(second, answering.Token).Refusal.Refusal, TRefusal::UnknownToken);
  EXPECT_EQ(mistakes(second, std::string(32, '0')).Refusal.Refusal, TRefusal::UnknownToken);
  // A new run of the test needs the teacher's leave, for both of them.
  for (const char* pupil : {"Иванов", "Петров"}) {
    const TCall again =
        second.Post(kRouteJoin, JoinRequestJson({server.Code, pupil, "7Б", 0}), kTimeoutMs);
    EXPECT_EQ(again.Refusal.Refusal, TRefusal::NeedsLeave) << pupil;
  }
  // The record says that the run's mistakes were shown.
  const auto records = JournalRecordsOnce(kit_ / "results", [](const auto& records) {
    return std::any_of(records.begin(), records.end(),
                       [](const TJournalRecord& r) { return r.MistakesShown == 1; });
  });
  const auto ivanov = std::find_if(records.begin(), records.end(),
                                   [](const TJournalRecord& r) { return r.Pupil == "Иванов"; });
  ASSERT_NE(ivanov, records.end());
  EXPECT_EQ(ivanov->MistakesShown, 1);
  EXPECT_EQ(ivanov->Status, kStatusFinished);
}

TEST_F(ClassServerTest, AChangedCertificateIsRefused) {
  std::string address;
  {
    TServer server(kit_, teacher_);
    TClassClient pupil(server.Address, pins_);
    ASSERT_EQ(pupil.Post(kRouteTests, TestsRequestJson(server.Code), kTimeoutMs).Result,
              TCallResult::Ok);
    address = server.Address;
  }
  ASSERT_NE(ReadFile(pins_).find(address), std::string::npos);
  // Another machine at the same address: a server with a certificate of its own.
  std::string pinned = ReadFile(pins_);
  TServer other(kit_, scratch_.Path() / "other teacher");
  ASSERT_FALSE(other.Address.empty());
  const size_t space = pinned.find(' ');
  WriteFile(pins_, other.Address + pinned.substr(space));
  TClassClient pupil(other.Address, pins_);
  const TCall call = pupil.Post(kRouteTests, TestsRequestJson(other.Code), kTimeoutMs);
  EXPECT_EQ(call.Result, TCallResult::CertificateChanged);
  EXPECT_NE(CallFailureText(call, other.Address).indexOf("удалите строку"), -1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
