// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's window on a run of a real class server on loopback: every served screen
// is the screen a local run of the same question shows, pixel for pixel; each verdict
// comes within its second and is the server's; a server that goes away keeps the
// answer waiting, says so on the screen, and grades it once when it is back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "kit/class/FinishedRunFile.h"
#include "kit/class/RunSecrets.h"
#include "platform/PictureButton.h"
#include "runner/class/ClassApp.h"
#include "runner/class/ClassQuestions.h"
#include "tests/common/BmpBytes.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/ui/RunnerTestKit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 5000;
constexpr QRect kVerdictBox(114, 9, 199, 20);
constexpr TRgb kGreen{0, 255, 0};
constexpr TRgb kRed{255, 0, 0};
constexpr char kRightAnswer[] = "верно";
// The notice's ground (ClassQuestions.cpp).
constexpr TRgb kNoticeGround{0xFF, 0xF3, 0xB0};
constexpr QSize kTallSlot(60, 60);
constexpr char kAwayText[] =
    "Нет связи с сервером класса. Ответ сохранён и будет отправлен, как только связь "
    "вернётся. Позовите учителя, если это надолго.";

// What the window showed when its verdict pause began.
struct TVerdictSeen {
  qint64 AfterClickMs = 0;
  int PauseMs = 0;
  bool Green = false;
  bool Red = false;
};

class ClassRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The teacher's kit: questions of two, three and four answers, the right one first.
    WriteFile(kit_ / "TESTINFO.DAT", "Физика\r\nphys.dat\r\n");
    std::string bank;
    for (int q = 0; q < 6; ++q) {
      const int answers = 2 + q % 3;
      bank += "Вопрос " + std::to_string(q) + ": что здесь верно?\n" + std::to_string(answers) +
              "\n" + kRightAnswer + "\n";
      for (int a = 1; a < answers; ++a) bank += "неверно " + std::to_string(a) + "\n";
      bank += "\n";
    }
    WriteFile(kit_ / "phys.dat", bank);
    fs::create_directories(kit_ / "results");
    // The pupil's pinned certificates, apart from the teacher's home.
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) savedConfig_ = config;
    setenv("XDG_CONFIG_HOME", (scratch_.Path() / "pupil config").c_str(), 1);
    server_ = std::make_unique<TClassServerProcess>(kit_, teacher_);
    ASSERT_FALSE(server_->Address.empty()) << "the class server did not start";
  }

  void TearDown() override {
    window_.reset();
    if (server_ && server_->Pid() > 0) ::kill(server_->Pid(), SIGCONT);
    server_.reset();
    if (savedConfig_) {
      setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  TCall Post(const char* path, const std::string& json) {
    TClassClient client(server_->Address, PinFilePath());
    return client.Post(path, json, kTimeoutMs);
  }

  // Joins as the launcher does, with the secret kept in the pupil's home, which the
  // runner's restart renews.
  TJoinReply Join(const std::string& pupil) {
    // The first contact pins the server's certificate, whose fingerprint names the server
    // in the key, as the launcher's does before any join.
    Post(kRouteHello, "{}");
    run_ = RunSecretKey(TClassClient(server_->Address, PinFilePath()).ServerFingerprint(), pupil,
                        "7Б", 0);
    const TCall call = Post(kRouteJoin, JoinRequestJson({server_->Code, pupil, "7Б", 0,
                                                         ReadRunSecret(RunSecretsPath(), run_)}));
    TJoinReply reply;
    EXPECT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
    EXPECT_TRUE(ParseJoinReply(call.Body, &reply));
    if (!reply.Secret.empty()) {
      EXPECT_TRUE(KeepRunSecret(RunSecretsPath(), run_, reply.Secret));
    }
    return reply;
  }

  // The run's screen as the server tells it to anyone with the token.
  TClassScreen ServedScreen(const std::string& token) {
    const TCall call = Post(kRouteScreen, TokenRequestJson({token}));
    TClassScreen screen;
    EXPECT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
    EXPECT_TRUE(ParseScreen(call.Body, &screen));
    return screen;
  }

  // The runner's window on the run, as the program opens it on the launcher's token,
  // the verdict's pause noted instead of slept.
  TMainWindow& OpenServed(const std::string& token, int aliveMs = kAliveEveryMs) {
    auto source = std::make_unique<TClassQuestions>(server_->Address, token, run_);
    source_ = source.get();
    source->AliveMs = aliveMs;
    QString failure;
    EXPECT_TRUE(source->Start(&failure)) << failure.toStdString();
    window_ = std::make_unique<TMainWindow>(pupil_.Kit.Dir(), &pupil_.Random, std::move(source));
    window_->Pause = [this](int ms) {
      const QImage& canvas = window_->Canvas();
      seen_.push_back({sinceClick_.elapsed(), ms, AnyPixel(canvas, kVerdictBox, kGreen),
                       AnyPixel(canvas, kVerdictBox, kRed)});
    };
    return *window_;
  }

  // What the window showed where the pupil clicked.
  struct TShown {
    std::string Question;
    std::string Answer;
  };

  // Clicks slot k.
  TShown Click(TMainWindow& window, int slot) {
    const TTestRun& run = window.Run();
    const TShown shown{std::string(run.CurrentQuestion()->Text()),
                       std::string(run.CurrentQuestion()->Answer(run.AnswerInSlot(slot)))};
    MoveTo(window, SlotCentre(slot));
    sinceClick_.start();
    Press(window, SlotCentre(slot));
    return shown;
  }

  TScratchDir scratch_;
  fs::path kit_ = scratch_.Path() / "kit";
  fs::path teacher_ = scratch_.Path() / "teacher";  // the teacher's home
  std::optional<std::string> savedConfig_;
  std::unique_ptr<TClassServerProcess> server_;
  std::string run_;       // the key of the secret of the run joined last
  TRunnerTestKit pupil_;  // the pupil's kit: pictures only
  TClassQuestions* source_ = nullptr;
  std::unique_ptr<TMainWindow> window_;
  QElapsedTimer sinceClick_;
  std::vector<TVerdictSeen> seen_;
};

TEST_F(ClassRunnerTest, AServedRunLooksLikeALocalOneAndEachVerdictIsTheServersWithinItsSecond) {
  const TJoinReply joined = Join("Иванов Пётр");
  TMainWindow& window = OpenServed(joined.Token);
  EXPECT_TRUE(window.Canvas() == LocalCanvasOf(joined.Screen)) << "the first question";

  std::vector<std::string> chosen;
  for (int n = 0; n < kRunLength; ++n) {
    ASSERT_FALSE(window.Run().Finished) << "finished after " << n << " answers";
    chosen.push_back(Click(window, n % window.Run().ShownSlots()).Answer);
    ASSERT_EQ(seen_.size(), static_cast<size_t>(n + 1)) << "no verdict for answer " << n;
    if (n == 0) {
      // The pointer stayed on the slot clicked: the next question shows it highlighted.
      EXPECT_EQ(window.HoverSlot, 0);
      EXPECT_TRUE(window.Canvas() == LocalCanvasOf(ServedScreen(joined.Token), 0))
          << "the second question";
    }
  }
  const TClassScreen results = ServedScreen(joined.Token);
  ASSERT_TRUE(results.Finished);
  EXPECT_TRUE(window.Canvas() == LocalCanvasOf(results)) << "the results screen";

  // The record on the teacher's side: every answer the one clicked, each verdict on the
  // screen the record's, shown within its second and staying the rest of it.
  const auto records = JournalRecordsOnce(kit_ / "results", [](const auto& records) {
    return records.size() == 1 && records[0].Status == "finished";
  });
  ASSERT_EQ(records.size(), 1u);
  const TJournalRecord& record = records[0];
  EXPECT_EQ(record.Status, "finished");
  EXPECT_EQ(record.Pupil, "Иванов Пётр");
  EXPECT_EQ(record.Correct, results.Correct);
  EXPECT_EQ(record.Errors, results.Errors);
  EXPECT_EQ(record.Correct, window.Run().Correct);
  EXPECT_EQ(record.Errors, window.Run().Errors);
  EXPECT_EQ(record.Percent, window.Run().PercentCorrect());
  ASSERT_EQ(record.Answers.size(), static_cast<size_t>(kRunLength));
  for (int n = 0; n < kRunLength; ++n) {
    const TJournalAnswer& answer = record.Answers[n];
    EXPECT_EQ(answer.Chosen, chosen[n]) << "answer " << n;
    EXPECT_EQ(answer.Right, chosen[n] == kRightAnswer) << "answer " << n;
    EXPECT_EQ(seen_[n].Green, answer.Right) << "answer " << n;
    EXPECT_EQ(seen_[n].Red, !answer.Right) << "answer " << n;
    EXPECT_LT(seen_[n].AfterClickMs, kVerdictPauseMs) << "answer " << n;
    EXPECT_LE(seen_[n].PauseMs, kVerdictPauseMs) << "answer " << n;
    EXPECT_GE(seen_[n].AfterClickMs + seen_[n].PauseMs, kVerdictPauseMs) << "answer " << n;
  }
}

TEST_F(ClassRunnerTest, AnAnswerWhileTheServerIsAwayIsKeptToldAndGradedOnce) {
  const struct {
    const char* Name;
    const char* Pupil;
    bool Restarted;  // else the server's process hangs, then goes on
  } ways[] = {
      {"the server hangs", "Петров", false},
      {"the server is killed and started again", "Сидоров", true},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    seen_.clear();
    const TJoinReply joined = Join(way.Pupil);
    TMainWindow& window = OpenServed(joined.Token);
    source_->RetryMs = 100;
    source_->CallTimeoutMs = 300;
    auto* notice = window.findChild<QLabel*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisibleTo(&window));
    const TShown first = Click(window, 0);

    // The server goes away just before the click; a while after the notice is due, the
    // test looks at the window and brings the server back. Meanwhile the answer has
    // been sent again and again under the same answer id.
    const int port = server_->Port;
    if (way.Restarted) {
      // Killed once the first answer is in its journal (it writes just after the reply),
      // to take the run up from there.
      JournalRecordsOnce(kit_ / "results", [&](const auto& all) {
        return std::any_of(all.begin(), all.end(), [&](const TJournalRecord& record) {
          return record.Pupil == way.Pupil && record.Answers.size() == 1;
        });
      });
      server_->Kill();
    } else {
      ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
    }
    bool looked = false;
    QImage during;
    QString noticeText;
    bool noticeEarly = false;
    QTimer::singleShot(kAwayNoticeMs / 2, [&] { noticeEarly = notice->isVisibleTo(&window); });
    QTimer::singleShot(kAwayNoticeMs + 800, [&] {
      looked = true;
      during = window.grab().toImage();
      noticeText = notice->isVisibleTo(&window) ? notice->text() : QString();
      EXPECT_EQ(seen_.size(), 1u) << "a verdict without the server";
      if (way.Restarted) {
        server_ = std::make_unique<TClassServerProcess>(kit_, teacher_, port);
        // A server that did not come back would leave the runner waiting for good.
        if (server_->Address.empty()) {
          ADD_FAILURE() << "the class server did not start again";
          window.SessionEnding();
        }
      } else {
        ::kill(server_->Pid(), SIGCONT);
      }
    });
    // However the server fares, the wait ends within a minute.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the answer still waited a minute on";
      window.SessionEnding();
    });
    watchdog.start(60 * 1000);
    const TShown second = Click(window, 1);
    watchdog.stop();
    ASSERT_TRUE(looked) << "the click returned while the server was away";
    EXPECT_FALSE(noticeEarly) << "the server was said to be away at once";
    EXPECT_EQ(noticeText, QString::fromUtf8(kAwayText));
    EXPECT_TRUE(AnyPixel(during, QRect(0, 440, 640, 40), kNoticeGround))
        << "the notice is not on the window";

    ASSERT_EQ(seen_.size(), 2u) << "no verdict once the server was back";
    EXPECT_EQ(seen_[1].PauseMs, kVerdictPauseMs) << "the verdict after the wait was not seen";
    EXPECT_FALSE(notice->isVisibleTo(&window)) << "the notice stayed after the server came back";
    EXPECT_EQ(window.Run().Correct + window.Run().Errors, 2);

    // Counted once, on the server as on the screen, for the question the pupil saw; the
    // run goes on.
    const TClassScreen screen = ServedScreen(joined.Token);
    EXPECT_EQ(screen.Answered, 2);
    EXPECT_EQ(screen.Correct + screen.Errors, 2);
    EXPECT_TRUE(window.Canvas() == LocalCanvasOf(screen, window.HoverSlot));
    const TShown third = Click(window, 0);
    ASSERT_EQ(seen_.size(), 3u);
    std::vector<TJournalRecord> records;
    const auto ofThisPupil = [&](const std::vector<TJournalRecord>& all) {
      std::vector<TJournalRecord> mine;
      for (const TJournalRecord& record : all) {
        if (record.Pupil == way.Pupil) mine.push_back(record);
      }
      return mine;
    };
    records = ofThisPupil(JournalRecordsOnce(kit_ / "results", [&](const auto& all) {
      const auto mine = ofThisPupil(all);
      return mine.size() == 1 && mine[0].Answers.size() == 3;
    }));
    ASSERT_EQ(records.size(), 1u);
    const TJournalRecord& record = records[0];
    ASSERT_EQ(record.Answers.size(), 3u);
    const TShown* shown[] = {&first, &second, &third};
    for (size_t n = 0; n < 3; ++n) {
      EXPECT_EQ(record.Answers[n].Question, shown[n]->Question) << "answer " << n;
      EXPECT_EQ(record.Answers[n].Chosen, shown[n]->Answer) << "answer " << n;
      EXPECT_EQ(seen_[n].Green, record.Answers[n].Right) << "answer " << n;
    }
    EXPECT_EQ(record.Correct + record.Errors, 3);
  }
}

// An answer the server did not take (it could not save it, or the pupil's machine asked
// too often) leaves the window on the server's own screen of the run, saying why, and the
// pupil's next click is graded: never stuck.
TEST_F(ClassRunnerTest, AnAnswerTheServerDidNotTakeLeavesThePupilOnTheServersScreen) {
  const struct {
    const char* Name;
    bool FullDisk;  // else too many requests
    TRefusal Refusal;
  } ways[] = {
      {"the teacher's disk full", true, TRefusal::CannotSave},
      {"too many requests", false, TRefusal::TooFast},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    seen_.clear();
    std::filesystem::path filler;
    if (way.FullDisk) {
      if (!CanMountSmallDisk()) {
        if (std::getenv("CI") != nullptr) ADD_FAILURE() << "CI must make a mount namespace";
        continue;
      }
      window_.reset();
      server_ = std::make_unique<TClassServerProcess>(kit_, teacher_, 0, QStringList{},
                                                      OnSmallDisk(kit_ / "results"));
      ASSERT_FALSE(server_->Address.empty());
      filler = fs::path("/proc") / std::to_string(server_->Pid()) / "root" /
               (kit_ / "results").relative_path() / "filler";
    }
    const TJoinReply joined = Join(std::string("Ученик ") + way.Name);
    TMainWindow& window = OpenServed(joined.Token);
    auto* notice = window.findChild<QLabel*>();
    ASSERT_NE(notice, nullptr);
    Click(window, 0);
    ASSERT_EQ(seen_.size(), 1u);

    if (way.FullDisk) {
      ASSERT_GT(FillDisk(filler), 0u);
    } else {
      // The pupil's machine has used its share of requests.
      for (int k = 0; k < 60; ++k) Post(kRouteScreen, TokenRequestJson({joined.Token}));
    }
    // A few answers may still fit the run log's last page.
    size_t verdicts = 0;
    for (int k = 0; k < 20; ++k) {
      verdicts = seen_.size();
      Click(window, 0);
      if (seen_.size() == verdicts) break;
    }
    ASSERT_EQ(seen_.size(), verdicts) << "every answer was taken";
    EXPECT_TRUE(notice->isVisibleTo(&window));
    EXPECT_EQ(notice->text(), QString::fromUtf8(RefusalText(way.Refusal)));
    if (way.FullDisk) {
      fs::remove(filler);
    } else {
      QThread::msleep(1500);  // the share comes back
    }
    const TClassScreen served = ServedScreen(joined.Token);
    EXPECT_EQ(window.Run().Answered, served.Answered);
    EXPECT_EQ(window.Run().CurrentQuestion()->Text(), served.Question);
    EXPECT_TRUE(window.Canvas() == LocalCanvasOf(served, window.HoverSlot))
        << "the window is not on the server's screen";
    // Clicked again, the answer is taken once the server can: a verdict, the next
    // question, and no notice.
    QElapsedTimer waited;
    waited.start();
    while (seen_.size() == verdicts && waited.elapsed() < 10000) {
      Click(window, 0);
      if (seen_.size() == verdicts) QThread::msleep(200);
    }
    ASSERT_EQ(seen_.size(), verdicts + 1) << "the pupil is stuck";
    EXPECT_EQ(window.Run().Answered, served.Answered + 1);
    EXPECT_FALSE(notice->isVisibleTo(&window));
    window_.reset();
  }
}

TEST_F(ClassRunnerTest, TheNoticeStandsBelowTheLowestSlot) {
  // Slot pictures as tall as the demo kit's, the lowest reaching down to y = 435.
  for (int k = 0; k < kSlotCount; ++k) {
    for (int v = 0; v < 2; ++v) {
      pupil_.Kit.Write(kSlotFiles[k][v],
                       MakeSolidBmp8(kTallSlot.width(), kTallSlot.height(),
                                     v ? TKitFixture::kActive[k] : TKitFixture::kPassive[k]));
    }
  }
  const TJoinReply joined = Join("Павлова");
  TMainWindow& window = OpenServed(joined.Token);
  source_->RetryMs = 100;
  source_->CallTimeoutMs = 300;
  ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
  QImage during;
  QTimer::singleShot(kAwayNoticeMs + 500, [&] {
    during = window.grab().toImage();
    ::kill(server_->Pid(), SIGCONT);
  });
  Click(window, 3 % window.Run().ShownSlots());
  ASSERT_FALSE(during.isNull());
  EXPECT_TRUE(AnyPixel(during, QRect(0, 440, 640, 40), kNoticeGround)) << "no notice";
  for (int k = 0; k < kSlotCount; ++k) {
    const QRect slot(window.SlotPos[k], kTallSlot);
    EXPECT_FALSE(AnyPixel(during, slot, kNoticeGround)) << "the notice covers slot " << k;
  }
}

TEST_F(ClassRunnerTest, ClicksAndKeysWhileAnAnswerWaitsForTheServerAnswerNothing) {
  const TJoinReply joined = Join("Смирнова");
  TMainWindow& window = OpenServed(joined.Token);
  source_->RetryMs = 100;
  source_->CallTimeoutMs = 300;
  const TShown first = Click(window, 0);
  ASSERT_EQ(seen_.size(), 1u);
  ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);

  // While the second answer waits, the pupil clicks other slots, the buttons and keys,
  // as a pupil who thinks the window hangs would; then the server is back.
  int made = 0;
  const auto clickAround = [&] {
    ++made;
    MoveTo(window, SlotCentre(2));
    Press(window, SlotCentre(2));
    Press(window, SlotCentre(0));
    if (TPictureButton* restart = window.Button(CM_RESTART)) {
      Press(*restart, QPoint(5, 5));
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                          restart->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(restart, &release);
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &key);
    // Input the window system hands over later, as it does after a loop that took none.
    QCoreApplication::postEvent(
        &window, new QMouseEvent(QEvent::MouseButtonPress, QPointF(SlotCentre(1)),
                                 window.mapToGlobal(QPointF(SlotCentre(1))), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
  };
  QTimer::singleShot(300, clickAround);
  QTimer::singleShot(kAwayNoticeMs + 300, clickAround);
  QTimer::singleShot(kAwayNoticeMs + 600, [&] { ::kill(server_->Pid(), SIGCONT); });
  const TShown second = Click(window, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(made, 2) << "the answer came back before the clicks were made";
  ASSERT_EQ(seen_.size(), 2u) << "a click made while waiting was answered";

  // The server and the window agree: two answers, the run not restarted, the third
  // question on the screen as the server serves it.
  const TClassScreen screen = ServedScreen(joined.Token);
  EXPECT_EQ(screen.Answered, 2);
  EXPECT_EQ(window.Run().Correct + window.Run().Errors, 2);
  EXPECT_TRUE(window.Canvas() == LocalCanvasOf(screen, window.HoverSlot));
  const TShown third = Click(window, 0);
  ASSERT_EQ(seen_.size(), 3u) << "the window took no click after the wait";
  const auto records = JournalRecordsOnce(kit_ / "results", [](const auto& all) {
    return all.size() == 1 && all[0].Answers.size() == 3;
  });
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].Answers.size(), 3u);
  const TShown* shown[] = {&first, &second, &third};
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(records[0].Answers[n].Question, shown[n]->Question) << "answer " << n;
    EXPECT_EQ(records[0].Answers[n].Chosen, shown[n]->Answer) << "answer " << n;
  }
}

TEST_F(ClassRunnerTest, TheEndOfTheSessionEndsAWaitForTheServerAtOnceAndLeavesTheRunOpen) {
  const struct {
    const char* Name;
    const char* Pupil;
    bool Restart;  // else an answer waits
  } waits[] = {{"an answer", "Орлов", false}, {"the restart button", "Орлова", true}};
  for (const auto& wait : waits) {
    SCOPED_TRACE(wait.Name);
    seen_.clear();
    const TJoinReply joined = Join(wait.Pupil);
    TMainWindow& window = OpenServed(joined.Token);
    source_->RetryMs = 100;
    source_->CallTimeoutMs = 300;
    Click(window, 0);
    ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
    // In the application's loop, as the program runs: the answer (or the restart) waits,
    // and a second into the wait the session ends, as a logout's signal ends it. A wait
    // that spun on would never come back: the alarm ends the test program then.
    QElapsedTimer sinceEnd;
    qint64 endToReturn = -1;
    QTimer::singleShot(0, [&] {
      if (wait.Restart) {
        window.CmRestart();
      } else {
        Click(window, 1);
      }
      if (sinceEnd.isValid()) endToReturn = sinceEnd.elapsed();
    });
    QTimer::singleShot(1000, [&] {
      sinceEnd.start();
      window.SessionEnding();
      QCoreApplication::exit(0);
    });
    ::alarm(30);
    const int status = QApplication::exec();
    ::alarm(0);
    ::kill(server_->Pid(), SIGCONT);
    EXPECT_EQ(status, 0);
    EXPECT_GE(endToReturn, 0) << "the wait ended before the session did";
    EXPECT_LT(endToReturn, 1000) << "the wait outlived the session";
    EXPECT_EQ(seen_.size(), 1u) << "a verdict after the session ended";
    window_.reset();
    // The pupil's run is open on the server, to be taken up again by joining: the
    // request the server took in once it went on counts (the answer, or the new run of
    // the restart), and nothing closed the run.
    const TJoinReply again = Join(wait.Pupil);
    EXPECT_FALSE(again.Screen.Finished);
    if (wait.Restart) {
      EXPECT_LE(again.Screen.Answered, 1);
    } else {
      EXPECT_EQ(again.Token, joined.Token);
      EXPECT_GE(again.Screen.Answered, 1);
      EXPECT_LE(again.Screen.Answered, 2);
    }
  }
}

TEST_F(ClassRunnerTest, TheRestartButtonBeginsANewServedRunAndClosingTheWindowLeavesIt) {
  const TJoinReply joined = Join("Кузнецова");
  TMainWindow& window = OpenServed(joined.Token);
  Click(window, 0);
  Click(window, 1);
  window.CmRestart();
  QCoreApplication::processEvents();
  // The new run, as the pupil joining again would find it: a token of its own, and on
  // the window from its first question.
  const TJoinReply again = Join("Кузнецова");
  EXPECT_NE(again.Token, joined.Token);
  EXPECT_EQ(again.Screen.Answered, 0);
  EXPECT_EQ(again.Screen.Correct + again.Screen.Errors, 0);
  EXPECT_TRUE(window.Canvas() == LocalCanvasOf(again.Screen, window.HoverSlot));
  // The window answers on the new run.
  Click(window, 0);
  ASSERT_EQ(seen_.size(), 3u) << "no verdict in the new run";
  auto* notice = window.findChild<QLabel*>();
  EXPECT_FALSE(notice && notice->isVisibleTo(&window)) << notice->text().toStdString();
  window_.reset();

  // The first run recorded as restarted with its two answers, the second as left with
  // its one.
  const auto records = JournalRecordsOnce(kit_ / "results", [](const auto& records) {
    return records.size() == 2 && (records[0].Status == "exited" || records[1].Status == "exited");
  });
  ASSERT_EQ(records.size(), 2u);
  std::map<std::string, size_t> answersByStatus;
  for (const TJournalRecord& record : records) {
    EXPECT_EQ(record.Pupil, "Кузнецова");
    answersByStatus[record.Status] = record.Answers.size();
  }
  EXPECT_EQ(answersByStatus, (std::map<std::string, size_t>{{"restarted", 2}, {"exited", 1}}));
}

// While a question is on screen the runner tells the server, every so often and without
// waiting for it, that the pupil's machine is there; a server that does not answer is
// not told to the pupil by it, and the results screen ends it.
TEST_F(ClassRunnerTest, TheRunnerSaysItIsAliveWhileAQuestionIsShownAndNotOnTheResults) {
  constexpr int kAliveMs = 100;
  const TJoinReply joined = Join("Белова");
  TMainWindow& window = OpenServed(joined.Token, kAliveMs);
  auto* notice = window.findChild<QLabel*>();
  ASSERT_NE(notice, nullptr);
  // The window's own loop turns all along and no loop of the runner's runs inside it (one
  // would hold back the pupil's clicks): a timer of the test's own sees both.
  QElapsedTimer sinceTick;
  qint64 longestPause = 0;
  int deepestLoop = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) longestPause = std::max(longestPause, sinceTick.elapsed());
    sinceTick.start();
    deepestLoop = std::max(deepestLoop, QThread::currentThread()->loopLevel());
  });
  ticks.start(10);
  const auto pump = [](int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  const auto takenWithin = [&](int count, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (source_->AliveTaken() < count && waited.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return source_->AliveTaken() >= count;
  };
  EXPECT_TRUE(takenWithin(3, 30 * kAliveMs)) << "signs taken: " << source_->AliveTaken();
  EXPECT_EQ(deepestLoop, 0) << "a sign of life ran a loop of its own";

  // A server that stops answering: the signs go unanswered, the window keeps turning,
  // and the pupil is told nothing until an answer waits.
  ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
  const int beforeStop = source_->AliveTaken();
  sinceTick.invalidate();
  longestPause = 0;
  pump(10 * kAliveMs);
  ASSERT_EQ(::kill(server_->Pid(), SIGCONT), 0);
  EXPECT_LT(longestPause, 5 * kAliveMs) << "the window waited for a sign of life";
  EXPECT_EQ(deepestLoop, 0) << "a sign of life ran a loop of its own";
  EXPECT_FALSE(notice->isVisibleTo(&window)) << notice->text().toStdString();
  EXPECT_LE(source_->AliveTaken(), beforeStop + 1);
  EXPECT_TRUE(takenWithin(beforeStop + 2, 60 * kAliveMs)) << "the signs did not resume";

  // A server started again takes the signs of the run it resumed: the token the runner
  // holds is still the run's.
  Click(window, 0);
  JournalRecordsOnce(kit_ / "results",
                     [](const auto& all) { return all.size() == 1 && all[0].Answers.size() == 1; });
  const int port = server_->Port;
  server_->Kill();
  server_ = std::make_unique<TClassServerProcess>(kit_, teacher_, port);
  ASSERT_FALSE(server_->Address.empty()) << "the class server did not start again";
  const int beforeRestart = source_->AliveTaken();
  EXPECT_TRUE(takenWithin(beforeRestart + 2, 60 * kAliveMs)) << "no signs taken after a restart";

  // On through the run to the results: the signs end there.
  for (int n = 0; n < kRunLength && !window.Run().Finished; ++n) {
    Click(window, n % window.Run().ShownSlots());
  }
  ASSERT_TRUE(window.Run().Finished);
  pump(3 * kAliveMs);
  const int atResults = source_->AliveTaken();
  pump(10 * kAliveMs);
  EXPECT_EQ(source_->AliveTaken(), atResults) << "signs of life from the results screen";
}

// The launcher learns of a finished run from the runner as it goes: the token of the run
// it ended with, in the file the launcher named; an unfinished run leaves nothing.
TEST_F(ClassRunnerTest, LeavingAFinishedRunLeavesItsTokenForTheLauncherAndAnUnfinishedOneNothing) {
  const fs::path finished = scratch_.Path() / "finished";
  const TJoinReply first = Join("Иванов Пётр");
  TMainWindow& window = OpenServed(first.Token);
  source_->FinishedFile = finished;
  for (int n = 0; n < kRunLength; ++n) Click(window, 0);
  ASSERT_TRUE(window.Run().Finished);
  EXPECT_FALSE(fs::exists(finished)) << "written before the runner left";
  window_.reset();
  EXPECT_EQ(ReadFinishedToken(finished), first.Token);

  const fs::path unfinished = scratch_.Path() / "unfinished";
  const TJoinReply second = Join("Петрова Анна");
  TMainWindow& again = OpenServed(second.Token);
  source_->FinishedFile = unfinished;
  Click(again, 0);
  window_.reset();
  EXPECT_FALSE(fs::exists(unfinished));
}

// The class runner's start, before any window: without a token it is the plain runner;
// a run the server does not give ends it with the reason, and the kit's own test never
// takes the place of the class's.
TEST(ClassApp, TakesTheServersRunOrEndsAndNeverFallsBackToTheKitsTest) {
  struct TExposed : TClassApp {
    using TClassApp::MakeSource;
    using TClassApp::TClassApp;
  };
  const struct {
    const char* Name;
    const char* Token;  // null: unset
    bool Goes;
    const char* Failure;
  } cases[] = {
      {"no token", nullptr, true, ""},
      {"empty token", "", true, ""},
      {"server away", "token-1", false, "Нет связи с сервером класса 127.0.0.1:1."},
  };
  const QString name = QCoreApplication::applicationName();
  const QString shownName = QGuiApplication::applicationDisplayName();
  setenv(kClassServerVariable, "127.0.0.1:1", 1);
  int argc = 1;
  char program[] = "quizrun-class";
  char* argv[] = {program, nullptr};
  for (const auto& c : cases) {
    if (c.Token) {
      setenv(kClassTokenVariable, c.Token, 1);
    } else {
      unsetenv(kClassTokenVariable);
    }
    TExposed app("Zorvan", argc, argv);
    std::unique_ptr<TQuestionSource> source;
    QString failure;
    EXPECT_EQ(app.MakeSource(&source, &failure), c.Goes) << c.Name;
    EXPECT_EQ(source, nullptr) << c.Name;
    EXPECT_EQ(failure, QString::fromUtf8(c.Failure)) << c.Name;
  }
  unsetenv(kClassTokenVariable);
  unsetenv(kClassServerVariable);
  QCoreApplication::setApplicationName(name);
  QGuiApplication::setApplicationDisplayName(shownName);
}

}  // namespace
