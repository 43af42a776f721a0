// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "server/ClassRoom.h"
#include "tests/common/ScriptedRandom.h"
#include "tests/journal/ScratchJournal.h"

namespace {

using namespace std::chrono_literals;

constexpr char kCode[] = "4821";

// A test whose questions tell their right answer by its text: "да" is right.
TServedTest MakeTest(const std::string& title, int questions, int answers = 4) {
  TServedTest test;
  test.Title = title;
  TBank bank;
  for (int q = 0; q < questions; ++q) {
    TQuestion& question = bank.emplace_back("Вопрос " + std::to_string(q), answers);
    question.AddAnswer("да");
    for (int a = 1; a < answers; ++a) question.AddAnswer("нет " + std::to_string(a));
  }
  test.Bank = std::make_shared<const TBank>(std::move(bank));
  test.Encoding = TTextEncoding::Utf8;
  return test;
}

int RightSlot(const TClassScreen& screen) {
  const auto at = std::find(screen.Answers.begin(), screen.Answers.end(), "да");
  return at == screen.Answers.end() ? -1 : static_cast<int>(at - screen.Answers.begin());
}

int WrongSlot(const TClassScreen& screen) { return RightSlot(screen) == 0 ? 1 : 0; }

// A class room over a scratch journal, with a clock the test moves.
class ClassRoomTest : public ::testing::Test {
 protected:
  std::unique_ptr<TClassRoom> Open(TRandomSource* random = nullptr) {
    TClassRoom::TOptions options;
    options.JournalDirectory = journal_.Path();
    options.Code = kCode;
    options.Secret = "secret";
    options.Host = "teacher";
    options.Random = random ? random : &random_;
    options.Clock.Steady = [this] { return steady_; };
    std::vector<TServedTest> tests;
    tests.push_back(MakeTest("Физика", 10));
    tests.push_back(MakeTest("Пустой", 0));
    tests.push_back(MakeTest("Химия", 3, 2));
    return std::make_unique<TClassRoom>(std::move(tests), std::move(options));
  }

  // Joins as the pupil's machine does: with the run's secret it was last given.
  TJoinReply JoinOk(TClassRoom& room, const std::string& pupil, int test = 0) {
    std::string& secret = secrets_[SecretKey(pupil, test)];
    const auto joined = room.Join({kCode, pupil, "7Б", test, secret}, "pupil-1");
    EXPECT_TRUE(joined.Ok()) << pupil;
    if (joined.Ok()) secret = joined.Reply.Secret;
    return joined.Reply;
  }
  // Keeps the secret of a run the runner's restart began.
  void Keep(const std::string& pupil, const TJoinReply& reply, int test = 0) {
    secrets_[SecretKey(pupil, test)] = reply.Secret;
  }
  static std::string SecretKey(const std::string& pupil, int test) {
    const size_t begin = pupil.find_first_not_of(' ');
    const size_t end = pupil.find_last_not_of(' ');
    return pupil.substr(begin, end - begin + 1) + '\n' + std::to_string(test);
  }

  // Answers the question on screen, right or wrong; steps the clock past the verdict.
  TAnswerReply AnswerOk(TClassRoom& room, const std::string& token, const TClassScreen& screen,
                        bool right) {
    steady_ += 2s;
    const auto answered =
        room.Answer({token, screen.Answered, right ? RightSlot(screen) : WrongSlot(screen)});
    EXPECT_TRUE(answered.Ok());
    return answered.Reply;
  }

  // The journal as the room has written it so far.
  std::vector<TJournalRecord> Records(TClassRoom& room) {
    room.FlushJournal();
    return JournalRecords(journal_.Path());
  }
  // The names of the journal's files but the run log and the lesson, which the room
  // keeps beside them.
  std::vector<std::string> RecordNames() {
    std::vector<std::string> names = FileNames(journal_.Path());
    std::erase(names, std::string(TAnswerLog::kAnswerLogName));
    std::erase(names, std::string(kLessonFileName));
    return names;
  }
  // The journal's files but the run log and the lesson.
  std::map<std::string, std::string> Files(TClassRoom& room) {
    room.FlushJournal();
    std::map<std::string, std::string> files = DirectoryFiles(journal_.Path());
    files.erase(TAnswerLog::kAnswerLogName);
    files.erase(kLessonFileName);
    return files;
  }

  TScratchDir journal_;
  TScriptedRandom random_;
  std::map<std::string, std::string> secrets_;  // by pupil and test
  std::chrono::steady_clock::time_point steady_ = std::chrono::steady_clock::time_point{} + 1h;
};

TEST_F(ClassRoomTest, JoinRefusals) {
  auto room = Open();
  struct Case {
    const char* Name;
    TJoinRequest Request;
    TRefusal Expected;
  } cases[] = {
      {"wrong code", {"0000", "Иванов", "7Б", 0}, TRefusal::WrongCode},
      {"no code", {"", "Иванов", "7Б", 0}, TRefusal::WrongCode},
      {"empty name", {kCode, "  \t ", "7Б", 0}, TRefusal::NoName},
      {"test out of range", {kCode, "Иванов", "7Б", 3}, TRefusal::UnknownTest},
      {"negative test", {kCode, "Иванов", "7Б", -1}, TRefusal::UnknownTest},
      {"empty bank", {kCode, "Иванов", "7Б", 1}, TRefusal::UnknownTest},
      {"control in name", {kCode, "Ива\nнов", "7Б", 0}, TRefusal::BadRequest},
      {"not UTF-8", {kCode, "\xC8\xE2", "7Б", 0}, TRefusal::BadRequest},
      {"name too long", {kCode, std::string(200, 'x'), "7Б", 0}, TRefusal::BadRequest},
      {"class too long", {kCode, "Иванов", std::string(50, '7'), 0}, TRefusal::BadRequest},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(room->Join(c.Request, "host").Refusal, c.Expected) << c.Name;
  }
  EXPECT_EQ(room->SeatCount(), 0u);
  EXPECT_TRUE(Files(*room).empty());
}

TEST_F(ClassRoomTest, TestsOfferedAreThoseWithQuestions) {
  auto room = Open();
  const TTestsReply tests = room->Tests();
  ASSERT_EQ(tests.Tests.size(), 2u);
  EXPECT_EQ(tests.Tests[0].Id, 0);
  EXPECT_EQ(tests.Tests[0].Title, "Физика");
  EXPECT_EQ(tests.Tests[1].Id, 2);
}

TEST_F(ClassRoomTest, AWholeRunIsGradedAndRecordedAfterEveryAnswer) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов Пётр");
  TClassScreen screen = joined.Screen;
  EXPECT_EQ(screen.Answered, 0);
  EXPECT_EQ(screen.RunLength, 35);
  ASSERT_EQ(screen.Answers.size(), 4u);
  for (int k = 0; k < 35; ++k) {
    ASSERT_FALSE(screen.Finished) << k;
    const bool right = k % 3 != 0;
    const TAnswerReply reply = AnswerOk(*room, joined.Token, screen, right);
    EXPECT_EQ(reply.Right, right) << k;
    screen = reply.Screen;
    const auto records = Records(*room);
    ASSERT_EQ(records.size(), 1u) << "one file per run, written again after each answer";
    EXPECT_EQ(records[0].Answers.size(), static_cast<size_t>(k + 1));
    EXPECT_EQ(records[0].Status, k < 34 ? kStatusAnswering : kStatusFinished) << k;
  }
  EXPECT_TRUE(screen.Finished);
  EXPECT_EQ(screen.Correct, 23);
  EXPECT_EQ(screen.Errors, 12);
  EXPECT_EQ(screen.Percent, 65);
  EXPECT_TRUE(screen.Question.empty());
  EXPECT_TRUE(screen.Answers.empty());
  const TJournalRecord record = Records(*room)[0];
  EXPECT_EQ(record.Pupil, "Иванов Пётр");
  EXPECT_EQ(record.Class, "7Б");
  EXPECT_EQ(record.Test, "Физика");
  EXPECT_EQ(record.Host, "pupil-1");
  EXPECT_EQ(record.Correct, 23);
  EXPECT_EQ(record.Percent, 65);
  EXPECT_EQ(record.Answers[0].CorrectAnswer, "да");
  EXPECT_EQ(record.Answers[1].Chosen, "да");
  EXPECT_EQ(record.Answers[1].Seconds, 2);
  EXPECT_EQ(record.Answers[1].AnswerCount, 4) << "the answers the pupil chose from";
  // A finished run takes no more answers.
  EXPECT_EQ(room->Answer({joined.Token, 35, 0}).Refusal, TRefusal::BadAnswer);
}

TEST_F(ClassRoomTest, AnAnswerSentTwiceCountsOnce) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  const TAnswerReply first = AnswerOk(*room, joined.Token, joined.Screen, false);
  // The reply was lost; the pupil sends the same answer again, even with another slot.
  const auto again = room->Answer({joined.Token, 0, RightSlot(joined.Screen)});
  ASSERT_TRUE(again.Ok());
  EXPECT_FALSE(again.Reply.Right);
  EXPECT_EQ(again.Reply.Screen.Answered, 1);
  EXPECT_EQ(again.Reply.Screen.Errors, 1);
  EXPECT_EQ(again.Reply.Screen.Correct, 0);
  EXPECT_EQ(again.Reply.Screen.Question, first.Screen.Question);
  EXPECT_EQ(again.Reply.Screen.Answers, first.Screen.Answers);
  EXPECT_EQ(Records(*room)[0].Answers.size(), 1u);
}

TEST_F(ClassRoomTest, BadAnswersChangeNothing) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов", 2);  // questions of two answers
  const auto dealt = Files(*room);
  struct Case {
    const char* Name;
    TAnswerRequest Request;
    TRefusal Expected;
  } cases[] = {
      {"answer id ahead", {joined.Token, 1, 0}, TRefusal::BadAnswer},
      {"answer id negative", {joined.Token, -1, 0}, TRefusal::BadAnswer},
      {"slot not shown", {joined.Token, 0, 2}, TRefusal::BadAnswer},
      {"slot negative", {joined.Token, 0, -1}, TRefusal::BadAnswer},
      {"unknown token", {"0123456789abcdef0123456789abcdef", 0, 0}, TRefusal::UnknownToken},
      {"empty token", {"", 0, 0}, TRefusal::UnknownToken},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(room->Answer(c.Request).Refusal, c.Expected) << c.Name;
  }
  const auto screen = room->Screen({joined.Token});
  ASSERT_TRUE(screen.Ok());
  EXPECT_EQ(screen.Reply.Answered, 0);
  EXPECT_EQ(screen.Reply.Errors, 0);
  EXPECT_EQ(Files(*room), dealt) << "only the dealt run's record";
}

TEST_F(ClassRoomTest, APupilJoiningAgainContinuesAtTheSameQuestion) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  const TAnswerReply answered = AnswerOk(*room, joined.Token, joined.Screen, true);
  const TJoinReply again = JoinOk(*room, " Иванов ");
  EXPECT_EQ(again.Token, joined.Token);
  EXPECT_EQ(again.Screen.Answered, 1);
  EXPECT_EQ(again.Screen.Question, answered.Screen.Question);
  EXPECT_EQ(again.Screen.Answers, answered.Screen.Answers) << "the answers stay where they were";
  // Another pupil, or the same pupil in another class or test, has a run of its own.
  EXPECT_NE(JoinOk(*room, "Петров").Token, joined.Token);
  EXPECT_NE(room->Join({kCode, "Иванов", "7А", 0}, "h").Reply.Token, joined.Token);
  EXPECT_NE(JoinOk(*room, "Иванов", 2).Token, joined.Token);
  EXPECT_EQ(room->SeatCount(), 4u);
}

TEST_F(ClassRoomTest, ATokenActsOnlyOnItsOwnRun) {
  auto room = Open();
  const TJoinReply ivanov = JoinOk(*room, "Иванов");
  const TJoinReply petrov = JoinOk(*room, "Петров");
  AnswerOk(*room, ivanov.Token, ivanov.Screen, true);
  AnswerOk(*room, petrov.Token, petrov.Screen, false);
  ASSERT_TRUE(room->Leave({petrov.Token}).Ok());
  const auto screen = room->Screen({ivanov.Token});
  ASSERT_TRUE(screen.Ok());
  EXPECT_EQ(screen.Reply.Correct, 1);
  EXPECT_EQ(room->Screen({petrov.Token}).Refusal, TRefusal::UnknownToken);
}

TEST_F(ClassRoomTest, AServerStartedAgainResumesOpenRunsFromTheJournal) {
  std::string token;
  std::string file;
  TClassScreen shown;
  // The first server draws from varied numbers, the one started again only zeros: a
  // question drawn anew would be the bank's first with "да" in the last slot.
  std::deque<int32_t> varied;
  for (int32_t k = 0; k < 200; ++k) varied.push_back(k * 7 + 3);
  TScriptedRandom first(varied);
  {
    auto room = Open(&first);
    const TJoinReply joined = JoinOk(*room, "Иванов");
    token = joined.Token;
    TClassScreen screen = joined.Screen;
    for (int k = 0; k < 3; ++k) screen = AnswerOk(*room, token, screen, k != 1).Screen;
    shown = screen;
    ASSERT_TRUE(shown.Question != "Вопрос 0" || RightSlot(shown) != 3);
    JoinOk(*room, "Петров");  // no answer yet: resumed too, at the question dealt
    const TJoinReply done = JoinOk(*room, "Сидоров", 2);
    screen = done.Screen;
    for (int k = 0; k < 35; ++k) screen = AnswerOk(*room, done.Token, screen, true).Screen;
    room->FlushJournal();
    file = RecordNames()[0];
  }
  auto room = Open();
  EXPECT_EQ(room->ResumeFromJournal(), 2);
  // The runner still holds its token and goes on with it, at the very question it
  // showed, its answers in the same slots.
  const auto screen = room->Screen({token});
  ASSERT_TRUE(screen.Ok());
  EXPECT_EQ(screen.Reply.Answered, 3);
  EXPECT_EQ(screen.Reply.Correct, 2);
  EXPECT_EQ(screen.Reply.Errors, 1);
  EXPECT_EQ(screen.Reply.Question, shown.Question);
  EXPECT_EQ(screen.Reply.Answers, shown.Answers);
  EXPECT_EQ(screen.Reply.Answers.size(), 4u);
  // Joining again gives the same run, and its record goes on in the same file.
  EXPECT_EQ(JoinOk(*room, "Иванов").Token, token);
  AnswerOk(*room, token, screen.Reply, true);
  room->FlushJournal();
  EXPECT_EQ(RecordNames().size(), 3u);
  const auto records = Records(*room);
  const auto ivanov = std::find_if(records.begin(), records.end(),
                                   [](const TJournalRecord& r) { return r.Pupil == "Иванов"; });
  ASSERT_NE(ivanov, records.end());
  EXPECT_EQ(ivanov->Answers.size(), 4u);
  EXPECT_EQ(ivanov->Correct, 3);
  EXPECT_EQ(ivanov->Answers[3].Question, shown.Question);
  EXPECT_EQ(ivanov->Answers[3].Chosen, "да");
  // The finished run is not taken up again: the pupil begins a new one.
  EXPECT_EQ(JoinOk(*room, "Сидоров", 2).Screen.Answered, 0);
}

TEST_F(ClassRoomTest, AServerKilledWhileWritingARecordResumesFromWhatItWrote) {
  std::string token;
  std::string name;
  std::string three;
  std::string four;
  std::string log;
  {
    auto room = Open();
    const TJoinReply joined = JoinOk(*room, "Иванов");
    token = joined.Token;
    TClassScreen screen = joined.Screen;
    for (int k = 0; k < 3; ++k) screen = AnswerOk(*room, token, screen, true).Screen;
    room->FlushJournal();
    name = RecordNames()[0];
    three = ReadFile(journal_.Path() / name);
    AnswerOk(*room, token, screen, false);
    room->FlushJournal();
    four = ReadFile(journal_.Path() / name);
    log = ReadFile(journal_.Path() / TAnswerLog::kAnswerLogName);
  }
  // The record of three answers in place, and the temporary file of the next one, left
  // whole (killed before the renaming) or cut short (killed while writing), by a server
  // that kept no run log, or by one whose run log holds the fourth answer.
  const std::filesystem::path temporary = journal_.Path() / ("." + name + kTemporarySuffix);
  const struct {
    const char* Name;
    std::string Leftover;
    bool Log;
    int32_t Answered;
  } cases[] = {{"whole", four, false, 4},
               {"cut short", four.substr(0, four.size() / 2), false, 3},
               {"cut short, the answer in the run log", four.substr(0, four.size() / 2), true, 4}};
  for (const auto& c : cases) {
    WriteFile(journal_.Path() / name, three);
    WriteFile(temporary, c.Leftover);
    std::filesystem::remove(journal_.Path() / TAnswerLog::kAnswerLogName);
    if (c.Log) WriteFile(journal_.Path() / TAnswerLog::kAnswerLogName, log);
    auto room = Open();
    EXPECT_EQ(room->ResumeFromJournal(), 1) << c.Name;
    const auto screen = room->Screen({token});
    ASSERT_TRUE(screen.Ok()) << c.Name;
    EXPECT_EQ(screen.Reply.Answered, c.Answered) << c.Name;
    EXPECT_FALSE(std::filesystem::exists(temporary)) << c.Name;
    // The record is written again after the next answer.
    AnswerOk(*room, token, screen.Reply, true);
    const auto records = Records(*room);
    ASSERT_EQ(records.size(), 1u) << c.Name;
    EXPECT_EQ(records[0].Answers.size(), static_cast<size_t>(c.Answered + 1)) << c.Name;
  }
}

TEST_F(ClassRoomTest, RestartsAndTheEndOfTheSessionCloseRunsAsTheySay) {
  auto room = Open();
  const TJoinReply a = JoinOk(*room, "Иванов");
  const TJoinReply b = JoinOk(*room, "Петров");
  const TJoinReply c = JoinOk(*room, "Сидоров");
  AnswerOk(*room, a.Token, a.Screen, true);
  AnswerOk(*room, b.Token, b.Screen, true);
  AnswerOk(*room, c.Token, c.Screen, true);

  // The pupil's restart button: a new run at once, with a new token, which the reply
  // gives the pupil's runner.
  const auto restarted = room->Restart({a.Token});
  ASSERT_TRUE(restarted.Ok());
  EXPECT_EQ(restarted.Reply.Screen.Answered, 0);
  EXPECT_EQ(room->Screen({a.Token}).Refusal, TRefusal::UnknownToken);
  EXPECT_TRUE(room->Screen({restarted.Reply.Token}).Ok());
  // The restart's reply may never reach the pupil's machine: the secret it holds gives
  // the new run all the same.
  const TJoinReply a2 = JoinOk(*room, "Иванов");
  EXPECT_NE(a2.Token, a.Token);
  EXPECT_EQ(a2.Token, restarted.Reply.Token);

  // The teacher lets Petrov start again: his next join begins a new run.
  const int64_t petrovSeat = room->Snapshot()[1].Seat;
  EXPECT_TRUE(room->LetStartAgain(petrovSeat));
  EXPECT_FALSE(room->LetStartAgain(999));
  EXPECT_EQ(room->Snapshot()[1].State, TSeatState::Restarted);
  EXPECT_EQ(room->Answer({b.Token, 1, 0}).Refusal, TRefusal::RestartAllowed);
  EXPECT_EQ(JoinOk(*room, "Петров").Screen.Answered, 0);

  room->EndSession();
  EXPECT_FALSE(room->Accepting());
  EXPECT_EQ(room->Join({kCode, "Новиков", "7Б", 0}, "h").Refusal, TRefusal::NotAccepting);
  EXPECT_EQ(room->Screen({c.Token}).Refusal, TRefusal::LessonEnded);
  std::map<std::string, std::string> statuses;
  for (const TJournalRecord& r : Records(*room)) {
    statuses[r.Pupil + ":" + std::to_string(r.Answers.size())] += r.Status;
  }
  // The runs begun again were dealt, and so recorded, before the lesson ended.
  EXPECT_EQ(statuses, (std::map<std::string, std::string>{{"Иванов:0", kStatusExited},
                                                          {"Иванов:1", kStatusRestarted},
                                                          {"Петров:0", kStatusExited},
                                                          {"Петров:1", kStatusRestarted},
                                                          {"Сидоров:1", kStatusExited}}));
  for (const TSeatView& seat : room->Snapshot()) EXPECT_EQ(seat.State, TSeatState::Ended);
}

TEST_F(ClassRoomTest, APupilTheTeacherLetStartAgainIsToldSoAndRestartsWithTheOldToken) {
  auto room = Open();
  const TJoinReply a = JoinOk(*room, "Кузнецов");
  AnswerOk(*room, a.Token, a.Screen, true);
  ASSERT_TRUE(room->LetStartAgain(room->Snapshot()[0].Seat));
  // Every request with the old token says what happened, not that it is unknown.
  EXPECT_EQ(room->Answer({a.Token, 1, 0}).Refusal, TRefusal::RestartAllowed);
  EXPECT_EQ(room->Screen({a.Token}).Refusal, TRefusal::RestartAllowed);
  EXPECT_EQ(room->Leave({a.Token}).Refusal, TRefusal::RestartAllowed);
  // The runner's restart with it begins the new run, once.
  const auto again = room->Restart({a.Token});
  ASSERT_TRUE(again.Ok());
  EXPECT_NE(again.Reply.Token, a.Token);
  EXPECT_EQ(again.Reply.Screen.Answered, 0);
  EXPECT_EQ(room->Restart({a.Token}).Refusal, TRefusal::UnknownToken);
  Keep("Кузнецов", again.Reply);
  EXPECT_EQ(JoinOk(*room, "Кузнецов").Token, again.Reply.Token);

  // Let start again, but the pupil joined anew from the launcher first: the old token's
  // restart gives that run, and no third one.
  AnswerOk(*room, again.Reply.Token, again.Reply.Screen, false);
  ASSERT_TRUE(room->LetStartAgain(room->Snapshot()[0].Seat));
  const TJoinReply rejoined = JoinOk(*room, "Кузнецов");
  const auto late = room->Restart({again.Reply.Token});
  ASSERT_TRUE(late.Ok());
  EXPECT_EQ(late.Reply.Token, rejoined.Token);

  // The end of the lesson is told to an open run, and its restart is refused.
  room->EndSession();
  EXPECT_EQ(room->Screen({rejoined.Token}).Refusal, TRefusal::LessonEnded);
  EXPECT_EQ(room->Restart({rejoined.Token}).Refusal, TRefusal::LessonEnded);
}

TEST_F(ClassRoomTest, TheSnapshotFollowsEverySeat) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  ASSERT_EQ(room->Snapshot().size(), 1u);
  EXPECT_EQ(room->Snapshot()[0].Question, 1);
  AnswerOk(*room, joined.Token, joined.Screen, false);
  const std::vector<TSeatView> seen = room->Snapshot();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Pupil, "Иванов");
  EXPECT_EQ(seen[0].Test, "Физика");
  EXPECT_EQ(seen[0].Question, 2);
  EXPECT_EQ(seen[0].Wrong, 1);
  EXPECT_EQ(seen[0].State, TSeatState::Answering);
  EXPECT_NE(seen[0].LastAnswer, std::chrono::system_clock::time_point{});

  steady_ += kQuietAfter + 1s;
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::WaitingForNetwork);
  ASSERT_TRUE(room->Screen({joined.Token}).Ok());
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Answering);
  ASSERT_TRUE(room->Leave({joined.Token}).Ok());
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Left);
}

// Stopping holds back new runs only; an ended lesson takes none, whatever it is told.
TEST_F(ClassRoomTest, TheLessonTakesNewRunsUntilStoppedAndNoneOnceEnded) {
  auto room = Open();
  const TJoinReply first = JoinOk(*room, "Иванов");
  EXPECT_TRUE(room->Accepting());
  EXPECT_FALSE(room->Ended());

  EXPECT_EQ(room->SetAccepting(false), TControlResult::Done);
  EXPECT_EQ(room->Join({kCode, "Петров", "7Б", 0}, "h").Refusal, TRefusal::NotAccepting);
  EXPECT_EQ(JoinOk(*room, "Иванов").Token, first.Token) << "an open run goes on";
  EXPECT_EQ(room->Restart({first.Token}).Refusal, TRefusal::NotAccepting);
  EXPECT_EQ(room->SetAccepting(true), TControlResult::Done);
  JoinOk(*room, "Петров");

  room->EndSession();
  EXPECT_TRUE(room->Ended());
  EXPECT_FALSE(room->Accepting());
  EXPECT_EQ(room->SetAccepting(true), TControlResult::LessonEnded);
  EXPECT_FALSE(room->Accepting());
  EXPECT_EQ(room->Join({kCode, "Сидоров", "7Б", 0}, "h").Refusal, TRefusal::NotAccepting);
  EXPECT_FALSE(ControlRefusal(TControlResult::LessonEnded).empty());
  EXPECT_TRUE(ControlRefusal(TControlResult::Done).empty());
}

TEST_F(ClassRoomTest, ASeatMakingTooManyRequestsIsHeldBack) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  int refused = 0;
  for (int k = 0; k < 70; ++k) refused += room->Screen({joined.Token}).Refusal == TRefusal::TooFast;
  EXPECT_EQ(refused, 70 - static_cast<int>(kSeatBurst));
  steady_ += 1s;
  EXPECT_TRUE(room->Screen({joined.Token}).Ok());
}

TEST_F(ClassRoomTest, MistakesReachOnlyFinishedRunsOfAReleasedTest) {
  auto room = Open();
  const TJoinReply ivanov = JoinOk(*room, "Иванов");
  const TJoinReply petrov = JoinOk(*room, "Петров");
  TClassScreen screen = ivanov.Screen;
  std::vector<std::string> missed;
  for (int k = 0; k < 35; ++k) {
    const bool right = k % 5 != 0;
    if (!right) missed.push_back(screen.Question);
    screen = AnswerOk(*room, ivanov.Token, screen, right).Screen;
  }
  ASSERT_TRUE(screen.Finished);
  EXPECT_EQ(room->Mistakes({ivanov.Token}).Refusal, TRefusal::MistakesClosed) << "not released yet";

  // Петров is still answering: no release, so no pupil sees the key before the end of
  // their own run.
  int open = 0;
  EXPECT_EQ(room->ReleaseMistakes(0, &open), TControlResult::RunsOpen);
  EXPECT_EQ(open, 1);
  EXPECT_FALSE(room->MistakesReleased(0));
  EXPECT_EQ(room->Mistakes({ivanov.Token}).Refusal, TRefusal::MistakesClosed);
  for (const int bad : {-1, 1, 3, 1000}) {
    EXPECT_EQ(room->ReleaseMistakes(bad, &open), TControlResult::NoSuchTest) << bad;
  }
  AnswerOk(*room, petrov.Token, petrov.Screen, false);
  ASSERT_TRUE(room->Leave({petrov.Token}).Ok());
  EXPECT_EQ(room->ReleaseMistakes(0, &open), TControlResult::Done);
  EXPECT_EQ(open, 0);
  EXPECT_FALSE(room->MistakesReleased(2)) << "only the test released";

  const auto mistakes = room->Mistakes({ivanov.Token});
  ASSERT_TRUE(mistakes.Ok());
  std::vector<std::string> listed;
  for (const TClassMistake& m : mistakes.Reply.Mistakes) {
    EXPECT_EQ(m.CorrectAnswer, "да");
    EXPECT_NE(m.Chosen, "да");
    listed.push_back(m.Question);
  }
  // Every question missed, and none other.
  for (const std::string& q : missed) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), q), listed.end()) << q;
  }
  for (const std::string& q : listed) {
    EXPECT_NE(std::find(missed.begin(), missed.end(), q), missed.end()) << q;
  }
  EXPECT_LE(listed.size(), missed.size());
  // The record notes it, and keeps its time and figures.
  const auto records = Records(*room);
  const auto ivanovs = std::find_if(records.begin(), records.end(),
                                    [](const TJournalRecord& r) { return r.Pupil == "Иванов"; });
  ASSERT_NE(ivanovs, records.end());
  EXPECT_EQ(ivanovs->MistakesShown, 1);
  EXPECT_EQ(ivanovs->Status, kStatusFinished);
  EXPECT_EQ(ivanovs->Answers.size(), 35u);
  const auto petrovs = std::find_if(records.begin(), records.end(),
                                    [](const TJournalRecord& r) { return r.Pupil == "Петров"; });
  ASSERT_NE(petrovs, records.end());
  EXPECT_EQ(petrovs->MistakesShown, -1);
  // Петров left unfinished: his run's mistakes are never shown (his token acts no more).
  EXPECT_EQ(room->Mistakes({petrov.Token}).Refusal, TRefusal::UnknownToken);
  EXPECT_EQ(room->Mistakes({"forged"}).Refusal, TRefusal::UnknownToken);
}

TEST_F(ClassRoomTest, AfterTheReleaseANewRunOfTheTestNeedsTheTeachersLeave) {
  auto room = Open();
  const TJoinReply ivanov = JoinOk(*room, "Иванов");
  TClassScreen screen = ivanov.Screen;
  for (int k = 0; k < 35; ++k) screen = AnswerOk(*room, ivanov.Token, screen, k % 2 == 0).Screen;
  int open = 0;
  ASSERT_EQ(room->ReleaseMistakes(0, &open), TControlResult::Done);
  ASSERT_TRUE(room->Mistakes({ivanov.Token}).Ok());

  // The same pupil again: by joining, by the restart button; a classmate who has not
  // run it yet, who may have seen the key on a neighbour's screen.
  EXPECT_EQ(room->Join({kCode, "Иванов", "7Б", 0}, "pupil-1").Refusal, TRefusal::NeedsLeave);
  EXPECT_EQ(room->Restart({ivanov.Token}).Refusal, TRefusal::NeedsLeave);
  EXPECT_EQ(room->Join({kCode, "Сидоров", "7Б", 0}, "pupil-2").Refusal, TRefusal::NeedsLeave);
  // The refused classmate is on the teacher's list, so that the teacher may let him.
  const std::vector<TSeatView> seats = room->Snapshot();
  const auto sidorov = std::find_if(seats.begin(), seats.end(),
                                    [](const TSeatView& s) { return s.Pupil == "Сидоров"; });
  ASSERT_NE(sidorov, seats.end());
  EXPECT_EQ(sidorov->State, TSeatState::Left);
  // Another test is not released.
  EXPECT_TRUE(room->Join({kCode, "Иванов", "7Б", 2}, "pupil-1").Ok());
  // Ivanov's finished run still answers for its mistakes after the refusals.
  EXPECT_TRUE(room->Mistakes({ivanov.Token}).Ok());

  // The teacher's leave: one new run each.
  ASSERT_TRUE(room->LetStartAgain(sidorov->Seat));
  const auto let = room->Join({kCode, "Сидоров", "7Б", 0}, "pupil-2");
  ASSERT_TRUE(let.Ok());
  EXPECT_EQ(let.Reply.Screen.Answered, 0);
  EXPECT_EQ(room->Mistakes({let.Reply.Token}).Refusal, TRefusal::MistakesClosed)
      << "his run is not finished";
  EXPECT_EQ(room->Restart({let.Reply.Token}).Refusal, TRefusal::NeedsLeave)
      << "the leave was for one run";
  // Joining again goes on with his open run: that needs no leave.
  const auto back = room->Join({kCode, "Сидоров", "7Б", 0, let.Reply.Secret}, "pupil-2");
  ASSERT_TRUE(back.Ok());
  EXPECT_EQ(back.Reply.Token, let.Reply.Token);
  // While he answers, the release stands for the others.
  const int64_t ivanovSeat = std::find_if(seats.begin(), seats.end(), [](const TSeatView& s) {
                               return s.Pupil == "Иванов" && s.Test == "Физика";
                             })->Seat;
  ASSERT_TRUE(room->LetStartAgain(ivanovSeat));
  const auto again = room->Join({kCode, "Иванов", "7Б", 0}, "pupil-1");
  ASSERT_TRUE(again.Ok());
  EXPECT_NE(again.Reply.Token, ivanov.Token);
  // The old run's token gives no mistakes any more: it tells what the teacher did.
  EXPECT_EQ(room->Mistakes({ivanov.Token}).Refusal, TRefusal::RestartAllowed)
      << "the old run's token acts no more";
}

}  // namespace

namespace {

// The pupil's launcher asks for the mistakes after the runner has left the finished run,
// maybe long after, once the teacher releases them; the run's token answers for that
// alone, and only until the pupil's next run of the test.
TEST_F(ClassRoomTest, AFinishedRunsMistakesAreGivenAfterItsRunnerHasLeft) {
  auto room = Open();
  const TJoinReply ivanov = JoinOk(*room, "Иванов");
  TClassScreen screen = ivanov.Screen;
  for (int k = 0; k < 35; ++k) screen = AnswerOk(*room, ivanov.Token, screen, k != 3).Screen;
  ASSERT_TRUE(room->Leave({ivanov.Token}).Ok());
  const TJoinReply petrov = JoinOk(*room, "Петров");
  AnswerOk(*room, petrov.Token, petrov.Screen, false);
  ASSERT_TRUE(room->Leave({petrov.Token}).Ok());

  EXPECT_EQ(room->Mistakes({ivanov.Token}).Refusal, TRefusal::MistakesClosed);
  EXPECT_EQ(room->Screen({ivanov.Token}).Refusal, TRefusal::UnknownToken) << "only its mistakes";
  EXPECT_EQ(room->Answer({ivanov.Token, 35, 0}).Refusal, TRefusal::UnknownToken);
  int open = 0;
  ASSERT_EQ(room->ReleaseMistakes(0, &open), TControlResult::Done);
  const auto shown = room->Mistakes({ivanov.Token});
  ASSERT_TRUE(shown.Ok()) << static_cast<int>(shown.Refusal);
  EXPECT_EQ(shown.Reply.Mistakes.size(), 1u);
  const auto records = Records(*room);
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const TJournalRecord& r) {
    return r.Pupil == "Иванов" && r.MistakesShown == 1 && r.Status == kStatusFinished;
  }));
  EXPECT_EQ(room->Mistakes({petrov.Token}).Refusal, TRefusal::UnknownToken) << "never finished";

  // The teacher lets him run it again: the new run's token is another, and the old one
  // gives nothing any more.
  int64_t seat = 0;
  for (const TSeatView& view : room->Snapshot()) {
    if (view.Pupil == "Иванов") seat = view.Seat;
  }
  ASSERT_TRUE(room->LetStartAgain(seat));
  EXPECT_TRUE(room->Mistakes({ivanov.Token}).Ok()) << "his run is still the last one";
  const TJoinReply again = JoinOk(*room, "Иванов");
  EXPECT_NE(again.Token, ivanov.Token);
  EXPECT_EQ(room->Mistakes({ivanov.Token}).Refusal, TRefusal::UnknownToken);
  EXPECT_EQ(room->Mistakes({again.Token}).Refusal, TRefusal::MistakesClosed);
  // A seat taken away takes its left run's token with it.
  ASSERT_TRUE(room->Leave({again.Token}).Ok());
  ASSERT_TRUE(room->RemoveSeat(seat));
  EXPECT_EQ(room->Mistakes({again.Token}).Refusal, TRefusal::UnknownToken);
}

// A token the teacher closed (a restart allowed) of a seat the teacher then took away
// is unknown, not a way to the seat that is gone.
TEST_F(ClassRoomTest, ARemovedSeatsClosedTokenLeadsNowhere) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  AnswerOk(*room, joined.Token, joined.Screen, true);
  const int64_t seat = room->Snapshot().front().Seat;
  ASSERT_TRUE(room->LetStartAgain(seat));
  ASSERT_EQ(room->Screen({joined.Token}).Refusal, TRefusal::RestartAllowed);
  ASSERT_TRUE(room->RemoveSeat(seat));
  for (const auto& refusal :
       {room->Restart({joined.Token}).Refusal, room->Screen({joined.Token}).Refusal,
        room->Mistakes({joined.Token}).Refusal}) {
    EXPECT_EQ(refusal, TRefusal::UnknownToken);
  }
  EXPECT_EQ(room->Snapshot().size(), 0u);
}

TEST_F(ClassRoomTest, WrongCodesAndNewSeatsAreLimitedPerMachineAndTheTeacherCanRemoveASeat) {
  auto room = Open();
  // A machine guessing the code is held back, and a pupil's machine that gave the right
  // code before is not.
  ASSERT_TRUE(room->Join({kCode, "Иванов", "7Б", 0}, "pupil-1").Ok());
  int wrong = 0;
  TRefusal last = TRefusal::None;
  for (int k = 0; k < 50; ++k) {
    last = room->Join({std::to_string(1000 + k), "Х", "7Б", 0}, "guesser").Refusal;
    if (last != TRefusal::WrongCode) break;
    ++wrong;
  }
  EXPECT_EQ(wrong, 10);
  EXPECT_EQ(last, TRefusal::TooManyCodes);
  EXPECT_EQ(room->CheckCode(kCode, "guesser"), TRefusal::TooManyCodes) << "even the right one";
  EXPECT_EQ(room->CheckCode(kCode, "pupil-1"), TRefusal::None);
  EXPECT_EQ(room->WrongCodes(), 10);
  EXPECT_EQ(room->CodeGuessers(), 1u);

  // Made-up pupils from one machine: twenty seats, then one a minute.
  int made = 0;
  std::string firstSecret;
  for (int k = 0; k < 100; ++k) {
    const auto joined = room->Join({kCode, "Ученик " + std::to_string(k), "7Б", 0}, "flood");
    if (!joined.Ok()) {
      EXPECT_EQ(joined.Refusal, TRefusal::TooFast);
      break;
    }
    if (k == 0) firstSecret = joined.Reply.Secret;
    ++made;
  }
  EXPECT_EQ(made, 20);
  steady_ += 61s;
  EXPECT_TRUE(room->Join({kCode, "Ученик 100", "7Б", 0}, "flood").Ok());
  EXPECT_TRUE(room->Join({kCode, "Петров", "7Б", 0}, "pupil-2").Ok()) << "another machine";

  // The teacher takes a made-up seat away: it leaves the list and its token acts no more.
  const auto fake = room->Join({kCode, "Ученик 0", "7Б", 0, firstSecret}, "flood");
  ASSERT_TRUE(fake.Ok());
  const size_t seats = room->Snapshot().size();
  int64_t id = 0;
  for (const TSeatView& seat : room->Snapshot()) {
    if (seat.Pupil == "Ученик 0") id = seat.Seat;
  }
  EXPECT_TRUE(room->RemoveSeat(id));
  EXPECT_FALSE(room->RemoveSeat(id));
  EXPECT_EQ(room->Snapshot().size(), seats - 1);
  EXPECT_EQ(room->Screen({fake.Reply.Token}).Refusal, TRefusal::UnknownToken);
}

}  // namespace

namespace {

TEST_F(ClassRoomTest, ARestartBringsTheUnansweredQuestionBackAsItWasAndIsRecorded) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  const TClassScreen first = joined.Screen;
  std::string token = joined.Token;
  for (int k = 0; k < 5; ++k) {
    const auto again = room->Restart({token});
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(again.Reply.Screen.Question, first.Question) << "restart " << k;
    EXPECT_EQ(again.Reply.Screen.Answers, first.Answers) << "restart " << k;
    EXPECT_NE(again.Reply.Token, token);
    token = again.Reply.Token;
  }
  const auto records = Records(*room);
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const TJournalRecord& record) {
                            return record.Status == "restarted" && record.Answers.empty();
                          }),
            5);
  ASSERT_EQ(room->Snapshot().size(), 1u);
  EXPECT_EQ(room->Snapshot()[0].Restarts, 5);
  EXPECT_EQ(room->Snapshot()[0].Machine, "pupil-1");
  // Answered, the question is done with; the next one on screen comes back in its turn.
  const TClassScreen next = AnswerOk(*room, token, first, true).Screen;
  const auto again = room->Restart({token});
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(again.Reply.Screen.Answered, 0);
  EXPECT_EQ(again.Reply.Screen.Question, next.Question);
  EXPECT_EQ(again.Reply.Screen.Answers, next.Answers);
  // The teacher's restart keeps the question on screen for the pupil's next run too.
  ASSERT_TRUE(room->LetStartAgain(room->Snapshot()[0].Seat));
  const TJoinReply back = JoinOk(*room, "Иванов");
  EXPECT_EQ(back.Screen.Question, next.Question);
  EXPECT_EQ(back.Screen.Answers, next.Answers);
}

}  // namespace

namespace {

TEST_F(ClassRoomTest, AnOpenRunIsGivenOnlyToTheMachineHoldingItsSecret) {
  auto room = Open();
  const TJoinReply petrov = JoinOk(*room, "Петров");
  struct Case {
    const char* Name;
    std::string Secret;  // "*": the run's own
    const char* Host;
    bool Given;
  } cases[] = {
      {"the same machine after a crash", "*", "pupil-1", true},
      {"the same machine with a new address", "*", "pupil-9", true},
      {"no secret from the same address", "", "pupil-1", false},
      {"no secret from another machine", "", "pupil-2", false},
      {"a wrong secret", std::string(32, '0'), "pupil-2", false},
      {"a classmate's secret", petrov.Secret, "pupil-2", false},
      {"half the secret", "half", "pupil-2", false},
      {"the secret with more", "more", "pupil-2", false},
  };
  int k = 0;
  for (Case& c : cases) {
    const std::string pupil = "Ученик " + std::to_string(k++);
    const TJoinReply first = JoinOk(*room, pupil);
    ASSERT_FALSE(first.Secret.empty()) << c.Name;
    EXPECT_NE(first.Secret, first.Token) << c.Name;
    const TClassScreen next = AnswerOk(*room, first.Token, first.Screen, true).Screen;
    if (c.Secret == "*") c.Secret = first.Secret;
    if (c.Secret == "half") c.Secret = first.Secret.substr(0, first.Secret.size() / 2);
    if (c.Secret == "more") c.Secret = first.Secret + "0";
    const auto joined = room->Join({kCode, pupil, "7Б", 0, c.Secret}, c.Host);
    if (c.Given) {
      ASSERT_TRUE(joined.Ok()) << c.Name;
      EXPECT_EQ(joined.Reply.Token, first.Token) << c.Name;
      EXPECT_EQ(joined.Reply.Screen.Question, next.Question) << c.Name;
      EXPECT_EQ(room->CheckMachine(first.Token, c.Host), TRefusal::None) << c.Name;
      EXPECT_EQ(room->Snapshot().back().Machine, c.Host) << c.Name;
      EXPECT_TRUE(room->Join({kCode, pupil, "7Б", 0, joined.Reply.Secret}, c.Host).Ok())
          << c.Name << ": the secret given last";
    } else {
      EXPECT_EQ(joined.Refusal, TRefusal::RunElsewhere) << c.Name;
      EXPECT_TRUE(joined.Reply.Token.empty()) << c.Name;
      EXPECT_TRUE(joined.Reply.Secret.empty()) << c.Name;
      EXPECT_EQ(room->Snapshot().back().MoveTo, c.Host) << c.Name;
      EXPECT_EQ(room->Snapshot().back().Machine, "pupil-1") << c.Name;
      EXPECT_TRUE(room->Join({kCode, pupil, "7Б", 0, first.Secret}, "pupil-1").Ok())
          << c.Name << ": the pupil's own machine goes on";
    }
  }
}

TEST_F(ClassRoomTest, ARunIsDrivenFromOneMachineAndTheTeacherMovesIt) {
  auto room = Open();
  const TJoinReply first = JoinOk(*room, "Иванов");
  const TJoinRequest ivanov{kCode, "Иванов", "7Б", 0};
  // Another machine naming the pupil is given neither the run nor its token.
  const auto other = room->Join(ivanov, "pupil-2");
  EXPECT_EQ(other.Refusal, TRefusal::RunElsewhere);
  EXPECT_TRUE(other.Reply.Token.empty());
  EXPECT_EQ(room->CheckMachine(first.Token, "pupil-2"), TRefusal::RunMoved);
  ASSERT_EQ(room->Snapshot().size(), 1u);
  EXPECT_EQ(room->Snapshot()[0].MoveTo, "pupil-2");
  // The teacher moves the run: the new machine goes on with it, the old one is told.
  const int64_t seat = room->Snapshot()[0].Seat;
  EXPECT_TRUE(room->MoveSeat(seat));
  EXPECT_FALSE(room->MoveSeat(seat)) << "no machine asks any more";
  EXPECT_EQ(room->CheckMachine(first.Token, "pupil-1"), TRefusal::RunMoved);
  EXPECT_EQ(room->Join({kCode, "Иванов", "7Б", 0, first.Secret}, "pupil-1").Refusal,
            TRefusal::RunElsewhere)
      << "the old machine's secret acts no more";
  const auto moved = room->Join(ivanov, "pupil-2");
  ASSERT_TRUE(moved.Ok());
  EXPECT_EQ(moved.Reply.Screen.Question, first.Screen.Question);
  EXPECT_NE(moved.Reply.Secret, first.Secret);
  EXPECT_EQ(room->CheckMachine(moved.Reply.Token, "pupil-2"), TRefusal::None);
  EXPECT_EQ(room->Snapshot()[0].Machine, "pupil-2");
  EXPECT_EQ(room->Join(ivanov, "pupil-2").Refusal, TRefusal::RunElsewhere)
      << "given once; from then on the secret is asked";
  EXPECT_TRUE(room->Join({kCode, "Иванов", "7Б", 0, moved.Reply.Secret}, "pupil-2").Ok());
  EXPECT_EQ(room->Join(ivanov, "pupil-1").Refusal, TRefusal::RunElsewhere);
}

TEST_F(ClassRoomTest, ARunsSecretOutlivesARestartOfTheServerAndSoDoesAMove) {
  std::string ivanovSecret, petrovOld, petrovNew;
  {
    auto room = Open();
    const TJoinReply ivanov = JoinOk(*room, "Иванов");
    AnswerOk(*room, ivanov.Token, ivanov.Screen, true);
    ivanovSecret = ivanov.Secret;
    const TJoinReply petrov = room->Join({kCode, "Петров", "7Б", 0}, "pupil-3").Reply;
    AnswerOk(*room, petrov.Token, petrov.Screen, true);
    petrovOld = petrov.Secret;
    // Petrov's machine broke: the teacher moves his run to another, which takes it.
    ASSERT_EQ(room->Join({kCode, "Петров", "7Б", 0}, "pupil-4").Refusal, TRefusal::RunElsewhere);
    ASSERT_TRUE(room->MoveSeat(room->Snapshot()[1].Seat));
    const auto moved = room->Join({kCode, "Петров", "7Б", 0}, "pupil-4");
    ASSERT_TRUE(moved.Ok());
    petrovNew = moved.Reply.Secret;
  }
  auto room = Open();
  ASSERT_EQ(room->ResumeFromJournal(), 2);
  EXPECT_TRUE(room->Join({kCode, "Иванов", "7Б", 0, ivanovSecret}, "pupil-5").Ok())
      << "the same secret, from the address a reboot gave";
  EXPECT_EQ(room->Join({kCode, "Иванов", "7Б", 0}, "pupil-5").Refusal, TRefusal::RunElsewhere);
  EXPECT_EQ(room->Join({kCode, "Петров", "7Б", 0, petrovOld}, "pupil-3").Refusal,
            TRefusal::RunElsewhere)
      << "the machine the run was moved from";
  EXPECT_TRUE(room->Join({kCode, "Петров", "7Б", 0, petrovNew}, "pupil-4").Ok());
}

// What a lesson's first server did, for the server started after it to check.
struct TLessonBefore {
  std::string Token;
  TClassScreen Screen;
  int64_t Seat = 0;
  std::string Key;
  std::map<std::string, std::string> Records;  // the journal's record files
};

TEST_F(ClassRoomTest, AServerStartedAgainGoesOnWithTheLessonUntilItIsEnded) {
  using TStep = std::function<void(TClassRoom&, TLessonBefore&)>;
  // Every case first seats Петров on seat 1 with one answer and then Иванов on seat 2.
  const struct {
    const char* Name;
    TStep Before;
    TStep After;
  } cases[] = {
      {"a finished run stays on the page, its token showing its results",
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TJoinReply joined = JoinOk(room, "Иванов", 2);
         TClassScreen screen = joined.Screen;
         for (int k = 0; k < 35; ++k) screen = AnswerOk(room, joined.Token, screen, k > 0).Screen;
         kept.Token = joined.Token;
       },
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TSeatView ivanov = room.Snapshot()[1];
         EXPECT_EQ(ivanov.Seat, 2);
         EXPECT_EQ(ivanov.State, TSeatState::Finished);
         EXPECT_EQ(ivanov.Right, 34);
         EXPECT_EQ(ivanov.Wrong, 1);
         const auto screen = room.Screen({kept.Token});
         ASSERT_TRUE(screen.Ok());
         EXPECT_TRUE(screen.Reply.Finished);
         EXPECT_EQ(screen.Reply.Correct, 34);
       }},
      {"a run with answers goes on at the question on screen",
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TJoinReply joined = JoinOk(room, "Иванов");
         kept.Token = joined.Token;
         kept.Screen = AnswerOk(room, joined.Token, joined.Screen, false).Screen;
       },
       [this](TClassRoom& room, TLessonBefore& kept) {
         const auto screen = room.Screen({kept.Token});
         ASSERT_TRUE(screen.Ok());
         EXPECT_EQ(screen.Reply.Answered, 1);
         EXPECT_EQ(screen.Reply.Errors, 1);
         EXPECT_EQ(screen.Reply.Question, kept.Screen.Question);
         EXPECT_EQ(screen.Reply.Answers, kept.Screen.Answers);
         EXPECT_EQ(room.Snapshot()[1].State, TSeatState::Answering);
         const auto since = std::chrono::system_clock::now() - room.Snapshot()[1].LastAnswer;
         EXPECT_LT(since, 1min) << "the time of the last answer is kept";
       }},
      {"a run with no answer yet goes on at the question dealt",
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TJoinReply joined = JoinOk(room, "Иванов");
         kept.Token = joined.Token;
         kept.Screen = joined.Screen;
       },
       [this](TClassRoom& room, TLessonBefore& kept) {
         const auto screen = room.Screen({kept.Token});
         ASSERT_TRUE(screen.Ok());
         EXPECT_EQ(screen.Reply.Answered, 0);
         EXPECT_EQ(screen.Reply.Question, kept.Screen.Question);
         EXPECT_EQ(screen.Reply.Answers, kept.Screen.Answers);
       }},
      {"a released test stays released",
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TJoinReply joined = JoinOk(room, "Иванов", 2);
         TClassScreen screen = joined.Screen;
         for (int k = 0; k < 35; ++k) screen = AnswerOk(room, joined.Token, screen, k > 0).Screen;
         int open = 0;
         ASSERT_EQ(room.ReleaseMistakes(2, &open), TControlResult::Done);
         kept.Token = joined.Token;
       },
       [this](TClassRoom& room, TLessonBefore& kept) {
         EXPECT_TRUE(room.MistakesReleased(2));
         EXPECT_FALSE(room.MistakesReleased(0));
         const auto mistakes = room.Mistakes({kept.Token});
         ASSERT_TRUE(mistakes.Ok());
         EXPECT_EQ(mistakes.Reply.Mistakes.size(), 1u);
         // A new run of the released test still needs the teacher's leave.
         EXPECT_EQ(room.Join({kCode, "Иванов", "7Б", 2}, "pupil-1").Refusal, TRefusal::NeedsLeave);
       }},
      {"a lesson that stopped taking new runs still takes none",
       [this](TClassRoom& room, TLessonBefore&) {
         JoinOk(room, "Иванов");
         ASSERT_EQ(room.SetAccepting(false), TControlResult::Done);
       },
       [this](TClassRoom& room, TLessonBefore&) {
         EXPECT_FALSE(room.Accepting());
         EXPECT_EQ(room.Join({kCode, "Новиков", "7Б", 0}, "pupil-3").Refusal,
                   TRefusal::NotAccepting);
       }},
      {"a seat the teacher let start again waits for the pupil, with its question",
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TJoinReply joined = JoinOk(room, "Иванов");
         kept.Token = joined.Token;
         kept.Screen = AnswerOk(room, joined.Token, joined.Screen, true).Screen;
         ASSERT_TRUE(room.LetStartAgain(2));
       },
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TSeatView ivanov = room.Snapshot()[1];
         EXPECT_EQ(ivanov.State, TSeatState::Restarted);
         EXPECT_EQ(ivanov.Restarts, 1);
         EXPECT_EQ(room.Screen({kept.Token}).Refusal, TRefusal::RestartAllowed);
         const auto again = room.Restart({kept.Token});
         ASSERT_TRUE(again.Ok());
         EXPECT_EQ(again.Reply.Screen.Answered, 0);
         EXPECT_EQ(again.Reply.Screen.Question, kept.Screen.Question);
         EXPECT_EQ(again.Reply.Screen.Answers, kept.Screen.Answers);
         EXPECT_EQ(room.Snapshot()[1].Seat, 2);
       }},
      {"an ended lesson is followed by a new one, the journal kept",
       [this](TClassRoom& room, TLessonBefore& kept) {
         const TJoinReply joined = JoinOk(room, "Иванов");
         AnswerOk(room, joined.Token, joined.Screen, true);
         room.EndSession();
         kept.Token = joined.Token;
       },
       [this](TClassRoom& room, TLessonBefore& kept) {
         EXPECT_FALSE(room.LessonResumed());
         EXPECT_NE(room.LessonKey(), kept.Key);
         EXPECT_TRUE(room.Snapshot().empty());
         EXPECT_TRUE(room.Accepting());
         EXPECT_EQ(room.Screen({kept.Token}).Refusal, TRefusal::UnknownToken);
         JoinOk(room, "Иванов");
         EXPECT_EQ(room.Snapshot()[0].Seat, 1) << "seat numbers from 1 again";
         int records = 0;
         room.ForEachLessonRecord([&](const std::string&, const TJournalRecord&) { ++records; });
         EXPECT_EQ(records, 0);
       }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(journal_.Path());
    std::filesystem::create_directories(journal_.Path());
    TLessonBefore kept;
    {
      auto room = Open();
      room->ResumeFromJournal();
      const TJoinReply petrov = JoinOk(*room, "Петров");
      AnswerOk(*room, petrov.Token, petrov.Screen, true);
      c.Before(*room, kept);
      kept.Seat = room->Snapshot()[0].Seat;
      kept.Key = room->LessonKey();
      kept.Records = Files(*room);
    }
    auto room = Open();
    room->ResumeFromJournal();
    SCOPED_TRACE(c.Name);
    if (room->LessonResumed()) {
      EXPECT_EQ(room->LessonKey(), kept.Key);
      const std::vector<TSeatView> seats = room->Snapshot();
      ASSERT_EQ(seats.size(), 2u);
      EXPECT_EQ(seats[0].Seat, kept.Seat);
      EXPECT_EQ(seats[0].Pupil, "Петров");
      EXPECT_EQ(seats[0].Right, 1);
      EXPECT_EQ(seats[0].Machine, "pupil-1");
      EXPECT_EQ(seats[1].Seat, 2);
      EXPECT_EQ(seats[1].Pupil, "Иванов");
      // Every run of the lesson is handed to the page, each record as the journal has it.
      std::map<std::string, std::string> handed;
      room->ForEachLessonRecord([&](const std::string& name, const TJournalRecord& record) {
        handed[name] = RecordJson(record);
      });
      EXPECT_EQ(handed.size(), kept.Records.size());
      for (const auto& [name, bytes] : kept.Records) EXPECT_EQ(handed[name], bytes) << name;
    }
    c.After(*room, kept);
    // Nothing the first server wrote was changed by starting again.
    room.reset();
    const auto now = Files(*Open());
    for (const auto& [name, bytes] : kept.Records) {
      if (!now.count(name) || now.at(name) == bytes) continue;
      const auto records = JournalRecords(journal_.Path());
      const bool continued = std::any_of(records.begin(), records.end(), [](const auto& r) {
        return r.Status == kStatusAnswering || r.Status == kStatusRestarted;
      });
      EXPECT_TRUE(continued) << name << " changed, though no run went on";
    }
  }
}

TEST_F(ClassRoomTest, ALessonFileThatIsDamagedOrOfOtherTestsBeginsANewLessonAndChangesNoRecord) {
  const struct {
    const char* Name;
    std::function<void(const std::filesystem::path&)> Spoil;
  } cases[] = {
      {"a byte changed",
       [](const std::filesystem::path& file) {
         std::string bytes = ReadFile(file);
         bytes[bytes.size() / 2] ^= 0x20;
         WriteFile(file, bytes);
       }},
      {"cut short",
       [](const std::filesystem::path& file) {
         const std::string bytes = ReadFile(file);
         WriteFile(file, bytes.substr(0, bytes.size() / 3));
       }},
      {"empty", [](const std::filesystem::path& file) { WriteFile(file, ""); }},
      {"not a file",
       [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       }},
      {"a run outside the journal, its check made good",
       [](const std::filesystem::path& file) {
         TLesson lesson;
         std::string why;
         ASSERT_TRUE(ParseLesson(ReadFile(file), &lesson, &why)) << why;
         lesson.Seats[0].Leave = true;
         lesson.Seats[0].LeaveRun = "../escape.json";
         WriteFile(file, LessonText(lesson));
       }},
      {"given with other tests",
       [](const std::filesystem::path& file) {
         TLesson lesson;
         std::string why;
         ASSERT_TRUE(ParseLesson(ReadFile(file), &lesson, &why)) << why;
         lesson.Kit = KitFingerprint({"История"});
         WriteFile(file, LessonText(lesson));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(journal_.Path());
    std::filesystem::create_directories(journal_.Path());
    std::string key;
    {
      auto room = Open();
      room->ResumeFromJournal();
      const TJoinReply joined = JoinOk(*room, "Иванов", 2);
      TClassScreen screen = joined.Screen;
      for (int k = 0; k < 35; ++k) screen = AnswerOk(*room, joined.Token, screen, true).Screen;
      JoinOk(*room, "Петров");
      key = room->LessonKey();
    }
    const std::filesystem::path file = journal_.Path() / kLessonFileName;
    c.Spoil(file);
    std::map<std::string, std::string> before = DirectoryFiles(journal_.Path());
    std::unique_ptr<TClassRoom> room;
    const std::string told = CaptureStderr([&] {
      room = Open();
      room->ResumeFromJournal();
    });
    EXPECT_NE(told.find("начинается новый урок"), std::string::npos) << told;
    EXPECT_FALSE(room->LessonResumed());
    EXPECT_NE(room->LessonKey(), key);
    room.reset();
    std::map<std::string, std::string> after = DirectoryFiles(journal_.Path());
    for (auto* files : {&before, &after}) {
      files->erase(TAnswerLog::kAnswerLogName);
      files->erase(kLessonFileName);
    }
    EXPECT_EQ(after, before);
    // The new lesson is kept in place of the spoilt one.
    TLesson lesson;
    std::string why;
    if (std::filesystem::is_regular_file(file)) {
      EXPECT_TRUE(ParseLesson(ReadFile(file), &lesson, &why)) << why;
    }
  }
}

// The runner's signs of life, every kAliveEveryMs while a question is on screen, are
// what keeps a seat from showing as waiting for the network: a pupil who thinks for a
// minute stays answering, one whose machine went silent shows as waiting.
TEST_F(ClassRoomTest, SignsOfLifeKeepASeatAnsweringAndTheirSilenceShowsItWaiting) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  const TClassScreen shown = AnswerOk(*room, joined.Token, joined.Screen, true).Screen;
  const auto files = Files(*room);
  const TSeatView before = room->Snapshot()[0];
  constexpr std::chrono::milliseconds kBeat{kAliveEveryMs};
  // A minute of thinking, the runner beating.
  for (int beat = 0; beat < 12; ++beat) {
    steady_ += kBeat;
    ASSERT_TRUE(room->Alive({joined.Token}).Ok()) << "beat " << beat;
    ASSERT_EQ(room->Snapshot()[0].State, TSeatState::Answering) << "beat " << beat;
  }
  // The beats changed nothing else: the same question, counters, records.
  const TSeatView after = room->Snapshot()[0];
  EXPECT_EQ(after.Question, before.Question);
  EXPECT_EQ(after.Right, before.Right);
  EXPECT_EQ(after.Wrong, before.Wrong);
  EXPECT_EQ(after.LastAnswer, before.LastAnswer);
  EXPECT_EQ(Files(*room), files);
  const auto screen = room->Screen({joined.Token});
  ASSERT_TRUE(screen.Ok());
  EXPECT_EQ(screen.Reply.Answered, shown.Answered);
  EXPECT_EQ(screen.Reply.Question, shown.Question);
  EXPECT_EQ(screen.Reply.Answers, shown.Answers);

  // Two beats missed is a busy machine; three is one that went away.
  steady_ += 2 * kBeat;
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Answering);
  steady_ += kQuietAfter - 2 * kBeat + 1s;
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::WaitingForNetwork);
  // Back: the next beat says so.
  ASSERT_TRUE(room->Alive({joined.Token}).Ok());
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Answering);

  // A finished run is not shown as waiting, beats or none.
  TClassScreen rest = room->Screen({joined.Token}).Reply;
  for (int k = rest.Answered; k < kRunLength; ++k) {
    rest = AnswerOk(*room, joined.Token, rest, true).Screen;
  }
  ASSERT_TRUE(rest.Finished);
  steady_ += 10 * kQuietAfter;
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Finished);
}

// A sign of life acts only for the open run of its token: one of a closed, restarted or
// made-up run is refused as any request of it is, and leaves every seat as it was.
TEST_F(ClassRoomTest, ASignOfLifeWithABadOrClosedTokenIsRefusedAndChangesNothing) {
  auto room = Open();
  const TJoinReply ivanov = JoinOk(*room, "Иванов");
  const TJoinReply petrov = JoinOk(*room, "Петров");
  const TJoinReply sidorov = JoinOk(*room, "Сидоров");
  const TJoinReply orlov = JoinOk(*room, "Орлов");
  AnswerOk(*room, ivanov.Token, ivanov.Screen, true);
  AnswerOk(*room, petrov.Token, petrov.Screen, true);
  // Петров restarted his run himself: his first token acts no more.
  const auto restarted = room->Restart({petrov.Token});
  ASSERT_TRUE(restarted.Ok());
  // The teacher let Сидоров start again; Орлов left.
  ASSERT_TRUE(room->LetStartAgain(room->Snapshot()[2].Seat));
  ASSERT_TRUE(room->Leave({orlov.Token}).Ok());
  steady_ += kQuietAfter + 1s;
  const auto files = Files(*room);
  const std::vector<TSeatView> before = room->Snapshot();
  ASSERT_EQ(before[0].State, TSeatState::WaitingForNetwork);
  ASSERT_EQ(before[1].State, TSeatState::WaitingForNetwork);

  const struct {
    const char* Name;
    std::string Token;
    TRefusal Expected;
  } cases[] = {
      {"made up", std::string(32, 'a'), TRefusal::UnknownToken},
      {"empty", "", TRefusal::UnknownToken},
      {"a run restarted by its pupil", petrov.Token, TRefusal::UnknownToken},
      {"a run the teacher let start again", sidorov.Token, TRefusal::RestartAllowed},
      {"a run left", orlov.Token, TRefusal::UnknownToken},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(room->Alive({c.Token}).Refusal, c.Expected) << c.Name;
    const std::vector<TSeatView> now = room->Snapshot();
    ASSERT_EQ(now.size(), before.size()) << c.Name;
    for (size_t k = 0; k < now.size(); ++k) {
      EXPECT_EQ(now[k].State, before[k].State) << c.Name << ", seat " << k;
      EXPECT_EQ(now[k].Question, before[k].Question) << c.Name << ", seat " << k;
    }
  }
  EXPECT_EQ(Files(*room), files);

  // The end of the lesson: the open run's token is told so, and the seat stays ended.
  room->EndSession();
  EXPECT_EQ(room->Alive({ivanov.Token}).Refusal, TRefusal::LessonEnded);
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Ended);
}

// A beat every kAliveEveryMs for a whole lesson, with every answer of a run and a look at
// the screen after each, stays well within the seat's share of requests.
TEST_F(ClassRoomTest, SignsOfLifeForAWholeLessonStayWithinTheSeatsShare) {
  auto room = Open();
  const TJoinReply joined = JoinOk(*room, "Иванов");
  TClassScreen screen = joined.Screen;
  constexpr int kLessonMs = 45 * 60 * 1000;
  int refused = 0;
  for (int ms = 0; ms < kLessonMs; ms += kAliveEveryMs) {
    steady_ += std::chrono::milliseconds(kAliveEveryMs);
    refused += !room->Alive({joined.Token}).Ok();
    // An answer each 15 s, as fast as a pupil reads; the pupil's window asks twice more.
    if (ms % 15000 == 0 && !screen.Finished) {
      const auto answered = room->Answer({joined.Token, screen.Answered, RightSlot(screen)});
      refused += !answered.Ok();
      if (answered.Ok()) screen = answered.Reply.Screen;
      refused += !room->Screen({joined.Token}).Ok();
      refused += !room->Alive({joined.Token}).Ok();
    }
  }
  EXPECT_EQ(refused, 0);
  EXPECT_TRUE(screen.Finished);
}

// A server started again takes its open runs up as heard at that moment, so no row shows
// as waiting at once; the runners' beats go on with the tokens they hold.
TEST_F(ClassRoomTest, ResumedRunsCountAsHeardAndTheirRunnersBeatsGoOn) {
  std::string token;
  {
    auto room = Open();
    const TJoinReply joined = JoinOk(*room, "Иванов");
    token = joined.Token;
    AnswerOk(*room, token, joined.Screen, true);
  }
  steady_ += 10min;
  auto room = Open();
  ASSERT_EQ(room->ResumeFromJournal(), 1);
  ASSERT_EQ(room->Snapshot().size(), 1u);
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Answering);
  steady_ += std::chrono::milliseconds(kAliveEveryMs);
  EXPECT_TRUE(room->Alive({token}).Ok());
  steady_ += kQuietAfter - 1s;
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::Answering);
  steady_ += 2s;
  EXPECT_EQ(room->Snapshot()[0].State, TSeatState::WaitingForNetwork);
}

}  // namespace
