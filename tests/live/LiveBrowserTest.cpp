// SPDX-License-Identifier: GPL-3.0-or-later
// The live page in Debian's chromium, headless, against a live server on loopback with
// a class of 30 simulated pupils: every seat shown, each answer on the page within a
// second, names with markup shown as text, the figures those of quizresults, and the
// controls asking first, working, and refused without the key.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonValue>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "kit/report/FigureText.h"
#include "kit/report/JournalItems.h"
#include "kit/report/Report.h"
#include "tests/common/HeadlessChromium.h"
#include "tests/common/SkipOrFail.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/live/LiveFixture.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPupils = 30;
constexpr int kMarkupPupil = 4;
constexpr int kFinishing = 6;
const std::string kMarkupName = "<img src=x onerror=\"document.title='взлом'\"><b>Вася</b> & Co";

std::string Row(int64_t seat) {
  return "document.getElementById('seat-" + std::to_string(seat) + "')";
}

std::string CellText(int64_t seat, const std::string& cell) {
  return Row(seat) + ".querySelector('." + cell + "').textContent";
}

class LivePageInABrowser : public testing::Test {
 protected:
  // One browser for the suite: chromium takes seconds to start on a busy machine.
  static void SetUpTestSuite() {
    if (!THeadlessChromium::Installed()) return;
    profile_ = new TScratchDir;
    browser_ = new THeadlessChromium(profile_->Path(), 1400, 1800);
    browser_->SetIdle([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
  }
  static void TearDownTestSuite() {
    delete browser_;
    delete profile_;
    browser_ = nullptr;
    profile_ = nullptr;
  }

  void SetUp() override {
    QUIZKIT_SKIP_OR_FAIL_WITHOUT(THeadlessChromium::Installed(), THeadlessChromium::kPath);
    std::vector<std::string> names;
    for (int i = 0; i < kPupils; ++i) names.push_back("Ученик " + std::to_string(i + 1));
    names[kMarkupPupil] = kMarkupName;
    live_ = std::make_unique<TLiveClass>(kPupils, names);
    ASSERT_FALSE(live_->Url.isEmpty());
    ASSERT_TRUE(browser_->Open(live_->Url.toStdString())) << browser_->Error();
    ASSERT_TRUE(browser_->WaitFor(
        "document.querySelectorAll('#seats tbody tr').length === " + std::to_string(kPupils), 5s))
        << browser_->Error();
  }

  bool Holds(const std::string& script, std::chrono::milliseconds wait = 2s) {
    return browser_->WaitFor(script, wait);
  }
  std::string Text(const std::string& script) {
    return browser_->Evaluate(script).toString().toStdString();
  }
  // Clicks an element, then the dialog's answer: "yes" or "no".
  void ClickAndAnswer(const std::string& element, const char* answer) {
    browser_->Evaluate(element + ".click()");
    ASSERT_TRUE(Holds("document.getElementById('confirm').open")) << "no question asked";
    browser_->Evaluate(std::string("document.getElementById('") + answer + "').click()");
  }
  TSeatState State(int pupil) {
    for (const TSeatView& seat : live_->Class.Room().Snapshot()) {
      if (seat.Seat == live_->Class.Seat(pupil)) return seat.State;
    }
    return TSeatState::Answering;
  }

  static TScratchDir* profile_;
  static THeadlessChromium* browser_;
  std::unique_ptr<TLiveClass> live_;
};

TScratchDir* LivePageInABrowser::profile_ = nullptr;
THeadlessChromium* LivePageInABrowser::browser_ = nullptr;

TEST_F(LivePageInABrowser, ShowsEverySeatAndEachAnswerWithinASecond) {
  // Every seat, in the order pupils joined, a name with markup as its letters.
  for (int i = 0; i < kPupils; ++i) {
    EXPECT_EQ(Text(CellText(live_->Class.Seat(i), "pupil")), live_->Class.Name(i)) << i;
  }
  EXPECT_EQ(browser_->Evaluate("document.querySelectorAll('#seats img, #seats b').length").toInt(),
            0);
  EXPECT_EQ(Text("document.title"), "Класс: наблюдение");
  EXPECT_EQ(Text(CellText(live_->Class.Seat(0), "question")), "1 из 35");
  EXPECT_EQ(Text(CellText(live_->Class.Seat(0), "state")), "отвечает");

  // The pupils answer ten at a time, as a class does; the page shows each answer within
  // a second of it.
  constexpr int kTogether = 10;
  std::chrono::milliseconds slowest{0};
  for (int first = 0; first < kPupils; first += kTogether) {
    const auto answered = std::chrono::steady_clock::now();
    std::string shown = "true";
    for (int i = first; i < first + kTogether; ++i) {
      ASSERT_TRUE(live_->Class.Answer(i, i % 2 == 0));
      const int64_t seat = live_->Class.Seat(i);
      shown += " && " + CellText(seat, "question") + " === '2 из 35' && " +
               CellText(seat, i % 2 == 0 ? "right" : "wrong") + " === '1'";
    }
    EXPECT_TRUE(Holds(shown, 1s)) << "pupils " << first << ".." << first + kTogether - 1
                                  << " not all shown within a second";
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - answered));
  }
  RecordProperty("slowest_update_ms", static_cast<int>(slowest.count()));
  std::printf("slowest update of 30: %d ms\n", static_cast<int>(slowest.count()));
  // Under way, the share of what was answered: 1 right of 1.
  EXPECT_EQ(Text(CellText(live_->Class.Seat(0), "percent")), "100%");
  EXPECT_NE(Text(CellText(live_->Class.Seat(0), "since")), "—");

  // Some pupils finish, the first with every answer right; the figures are those
  // quizresults gives of the same journal.
  for (int round = 1; round < 35; ++round) {
    for (int i = 0; i < kFinishing; ++i)
      ASSERT_TRUE(live_->Class.Answer(i, i == 0 || (round * (i + 1)) % 4 != 0));
  }
  ASSERT_TRUE(Holds("document.getElementById('finished').textContent === '" +
                    std::to_string(kFinishing) + "'"));
  live_->Class.Room().FlushJournal();
  const std::vector<TJournalRecord> journal = JournalRecords(live_->Journal.Path());
  ASSERT_EQ(journal.size(), static_cast<size_t>(kPupils));
  int grades[4] = {};
  int finishedPercents = 0;
  for (const TReportRow& row : ReportRows(journal, {}, TGradeScale{})) {
    if (row.Grade == 0) continue;
    ++grades[5 - row.Grade];
    finishedPercents += row.Percent;
  }
  EXPECT_EQ(Text("document.getElementById('started').textContent"), std::to_string(kPupils));
  EXPECT_EQ(Text("document.getElementById('average').textContent"),
            std::to_string(finishedPercents / kFinishing) + "%");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Text("document.querySelector('#grades [data-grade=\"" + std::to_string(5 - i) +
                   "\"] .count').textContent"),
              std::to_string(grades[i]))
        << "grade " << 5 - i;
  }
  EXPECT_EQ(Text(CellText(live_->Class.Seat(0), "state")), "закончил");
  EXPECT_EQ(Text(CellText(live_->Class.Seat(0), "percent")), "100%");
  // The hardest question is the one quizresults' report puts first.
  std::vector<const TJournalRecord*> records;
  for (const TJournalRecord& record : journal) records.push_back(&record);
  const std::string hardest = QuestionStats(records).front().Question;
  EXPECT_EQ(Text("document.querySelector('#hardest li').textContent").rfind(hardest + " (", 0), 0u)
      << Text("document.querySelector('#hardest li').textContent");
  // The question figures are those of the report's item statistics of the finished
  // runs, with the decimal comma; the markup pupil's name in the grades is text.
  TJournalItemCounter finished;
  for (const TJournalRecord& record : journal) finished.Add(record);
  const std::vector<TTestItems> items = finished.Tests();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_TRUE(Holds("document.querySelectorAll('#items .item-questions tbody tr').length === " +
                    std::to_string(items[0].Questions.size())));
  for (size_t i = 0; i < items[0].Questions.size(); ++i) {
    const TQuestionFigures& q = items[0].Questions[i];
    const std::string row = "document.querySelectorAll('#items .item-questions tbody tr')[" +
                            std::to_string(i) + "].children";
    EXPECT_EQ(Text(row + "[1].textContent"), q.Question) << i;
    EXPECT_EQ(Text(row + "[4].textContent"), FigureText(q.Facility, kRussianPoint)) << i;
    EXPECT_EQ(Text(row + "[7].textContent"), FigureText(q.Discrimination, kRussianPoint)) << i;
  }
  EXPECT_EQ(
      browser_->Evaluate("document.querySelectorAll('#pupil-grades tbody tr').length").toInt(),
      kFinishing);
  EXPECT_EQ(Text("document.querySelector('#pupil-grades tbody tr').children[4].textContent"),
            "«5»");
  EXPECT_EQ(browser_
                ->Evaluate("document.querySelectorAll('#items img, #items b, #pupil-grades "
                           "img, #pupil-grades b').length")
                .toInt(),
            0);

  // The screenshot shows the grid and the grades' bars in their colours.
  const QImage shot = QImage::fromData(browser_->Screenshot(), "PNG");
  ASSERT_FALSE(shot.isNull()) << browser_->Error();
  if (const char* keep = std::getenv("QUIZKIT_KEEP_SCREENSHOT")) shot.save(keep);
  int fiveBar = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) fiveBar += (shot.pixel(x, y) & 0xFFFFFF) == 0x2e7d32;
  }
  EXPECT_GT(fiveBar, 50) << "the bar of the fives is not drawn";
}

TEST_F(LivePageInABrowser, ControlsAskFirstAndAreRefusedWithoutTheKey) {
  TClassRoom& room = live_->Class.Room();
  // Without the key, or with another, the server refuses and nothing changes.
  for (const char* headers : {"{}", "{'X-Quizkit-Key': 'ffffffffffffffffffffffffffffffff'}"}) {
    EXPECT_EQ(browser_
                  ->Evaluate(std::string("fetch('/live/end', {method: 'POST', headers: ") +
                             headers + ", body: '{}'}).then(r => r.status)")
                  .toInt(),
              403)
        << headers;
  }
  EXPECT_TRUE(room.Accepting());
  EXPECT_EQ(State(0), TSeatState::Answering);

  // Stop accepting: asked first; "Отмена" leaves it, "Да" does it.
  ClickAndAnswer("document.getElementById('accept')", "no");
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(room.Accepting());
  ClickAndAnswer("document.getElementById('accept')", "yes");
  EXPECT_TRUE(PumpUntil([&] { return !room.Accepting(); }, 2s));
  EXPECT_TRUE(
      Holds("document.getElementById('accepting').textContent === 'Новые тесты не принимаются'"));
  ClickAndAnswer("document.getElementById('accept')", "yes");
  EXPECT_TRUE(PumpUntil([&] { return room.Accepting(); }, 2s));

  // Let one pupil start again.
  const int64_t seat = live_->Class.Seat(kMarkupPupil);
  ASSERT_TRUE(live_->Class.Answer(kMarkupPupil, true));
  ClickAndAnswer(Row(seat) + ".querySelector('.restart')", "yes");
  EXPECT_TRUE(Text("document.getElementById('question').textContent").find(kMarkupName) !=
              std::string::npos)
      << "the question names the pupil";
  EXPECT_TRUE(PumpUntil([&] { return State(kMarkupPupil) == TSeatState::Restarted; }, 2s));
  EXPECT_TRUE(Holds(Row(seat) + ".classList.contains('restarted')"));
  EXPECT_EQ(State(0), TSeatState::Answering) << "only that pupil";

  // Release the test's mistakes: asked first, refused while pupils still answer.
  const std::string release = "document.querySelector('#tests tbody tr .release')";
  ASSERT_TRUE(Holds(release + " !== null"));
  ClickAndAnswer(release, "no");
  PumpUntil([] { return false; }, 300ms);
  EXPECT_FALSE(room.MistakesReleased(0));
  ClickAndAnswer(release, "yes");
  EXPECT_TRUE(
      Holds("document.getElementById('error').textContent.startsWith('Этот тест ещё "
            "решают')"))
      << Text("document.getElementById('error').textContent");
  EXPECT_FALSE(room.MistakesReleased(0));

  // End the session.
  ClickAndAnswer("document.getElementById('end')", "no");
  PumpUntil([] { return false; }, 300ms);
  EXPECT_EQ(State(0), TSeatState::Answering);
  ClickAndAnswer("document.getElementById('end')", "yes");
  EXPECT_TRUE(PumpUntil([&] { return State(0) == TSeatState::Ended; }, 2s));
  EXPECT_TRUE(Holds("document.getElementById('accepting').textContent === 'Урок закончен'"));
  EXPECT_TRUE(Holds(Row(live_->Class.Seat(kPupils - 1)) +
                    ".querySelector('.state').textContent === 'урок закончен'"));
  EXPECT_FALSE(room.Accepting());

  // No run is answered now: the mistakes are released, and the page says so.
  ClickAndAnswer(release, "yes");
  EXPECT_TRUE(PumpUntil([&] { return room.MistakesReleased(0); }, 2s));
  EXPECT_TRUE(
      Holds("document.querySelector('#tests tbody tr').children[1].textContent === "
            "'открыты'"));
}

// The teacher is told at once when answers cannot be saved, and the banner goes once they
// can again. The journal's run log is held to its size by the process's file size limit,
// as a full disk would hold it.
TEST_F(LivePageInABrowser, TheSavingBannerStandsWhileAnswersCannotBeSaved) {
  TClassRoom& room = live_->Class.Room();
  ASSERT_TRUE(Holds("document.getElementById('saving').hidden"));
  room.FlushJournal();
  const std::filesystem::path log = live_->Journal.Path() / TAnswerLog::kAnswerLogName;
  ASSERT_TRUE(std::filesystem::exists(log));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit held = before;
  held.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(log));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &held), 0);
  // Answers go on until the log cannot grow; the page says so.
  for (int k = 0; k < 3 * kPupils && room.SavingTrouble().empty(); ++k) {
    live_->Class.Answer(k % kPupils, true);
    PumpUntil([&] { return !room.SavingTrouble().empty(); }, 50ms);
  }
  const bool banner = Holds(
      "!document.getElementById('saving').hidden && "
      "document.getElementById('saving').textContent.startsWith('Ответы учеников не "
      "сохраняются')",
      3s);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousSignal);
  ASSERT_FALSE(room.SavingTrouble().empty()) << "the log grew past the limit";
  EXPECT_TRUE(banner) << Text("document.getElementById('saving').textContent");
  // Space again: the log is written within its retry, and the banner goes.
  EXPECT_TRUE(PumpUntil([&] { return room.SavingTrouble().empty(); }, 5s));
  EXPECT_TRUE(Holds("document.getElementById('saving').hidden", 3s));
}

// A seat a second machine asks for offers to move the run there; every seat offers to be
// removed; each does what it says once the teacher says yes.
TEST_F(LivePageInABrowser, TheMoveAndRemoveButtonsMoveAndRemoveTheSeat) {
  TClassRoom& room = live_->Class.Room();
  const auto view = [&](int64_t seat) {
    for (const TSeatView& view : room.Snapshot()) {
      if (view.Seat == seat) return std::optional<TSeatView>(view);
    }
    return std::optional<TSeatView>();
  };
  const int64_t moving = live_->Class.Seat(1);
  const int64_t staying = live_->Class.Seat(2);
  const std::string move = Row(moving) + ".querySelector('.move')";
  ASSERT_TRUE(Holds(move + ".hidden && " + Row(staying) + ".querySelector('.move').hidden"));
  EXPECT_TRUE(Holds(Row(staying) + ".querySelector('.remove') !== null && !" + Row(staying) +
                    ".querySelector('.remove').hidden"));

  // The pupil's machine broke; another asks for the run.
  const auto asked =
      room.Join({TSimulatedClass::kCode, live_->Class.Name(1), "7Б", 0}, "pupil-new");
  ASSERT_EQ(asked.Refusal, TRefusal::RunElsewhere);
  ASSERT_TRUE(Holds("!" + move + ".hidden && " + move + ".textContent.includes('pupil-new')"))
      << Text(move + ".textContent");
  EXPECT_TRUE(Holds(Row(staying) + ".querySelector('.move').hidden")) << "only that seat";
  ClickAndAnswer(move, "no");
  PumpUntil([] { return false; }, 300ms);
  EXPECT_EQ(view(moving)->Machine, "pupil-1");
  ClickAndAnswer(move, "yes");
  EXPECT_TRUE(PumpUntil([&] { return view(moving)->Machine == "pupil-new"; }, 2s));
  EXPECT_TRUE(Holds(move + ".hidden"));
  EXPECT_TRUE(
      room.Join({TSimulatedClass::kCode, live_->Class.Name(1), "7Б", 0}, "pupil-new").Ok())
      << "the new machine is given the run";

  // A made-up pupil is taken off the list.
  ClickAndAnswer(Row(staying) + ".querySelector('.remove')", "no");
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(view(staying).has_value());
  ClickAndAnswer(Row(staying) + ".querySelector('.remove')", "yes");
  EXPECT_TRUE(PumpUntil([&] { return !view(staying).has_value(); }, 2s));
  EXPECT_TRUE(Holds(Row(staying) + " === null"));
  EXPECT_TRUE(view(moving).has_value()) << "only that seat";
}

// A page whose key the server no longer takes (it was started again with another) says
// so, asks the teacher to load it anew and stops trying; a server that is only away, or
// back with the same key, is tried until it answers.
TEST_F(LivePageInABrowser, APageWhoseKeyIsRefusedSaysSoAndStopsTrying) {
  constexpr char kOtherKey[] = "fedcba9876543210fedcba9876543210";
  const std::string refusedLink =
      "document.getElementById('link').textContent === 'сервер класса не принял ключ этой "
      "страницы'";
  const std::string onLink = "document.getElementById('link').textContent === 'на связи'";
  const std::string tries = "window.socketsOpened";
  TClassRoom& room = live_->Class.Room();
  const struct {
    const char* Name;
    std::chrono::milliseconds Away;  // between the first server's end and the next's start
    const char* NextKey;
    bool Refused;
  } cases[] = {
      {"started again at once with another key", 0ms, kOtherKey, true},
      {"away a while, then back with another key", 2500ms, kOtherKey, true},
      {"away a while, then back with the same key", 2500ms, kTeacherKey, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto first = std::make_unique<TLiveServer>(room, kTeacherKey, TGradeScale{});
    QString error;
    ASSERT_TRUE(first->ListenOnLoopback(0, &error)) << error.toStdString();
    const quint16 port =
        static_cast<quint16>(first->LoopbackUrl().section(':', 2).section('/', 0, 0).toUInt());
    ASSERT_TRUE(browser_->Open(first->LoopbackUrl().toStdString())) << browser_->Error();
    ASSERT_TRUE(Holds(onLink, 5s));
    // Every socket the page opens from now on is counted.
    browser_->Evaluate(
        "window.socketsOpened = 0; window.WebSocket = class extends WebSocket { "
        "constructor(...a) { super(...a); window.socketsOpened++; } }; true");

    first.reset();
    if (c.Away > 0ms) {
      PumpUntil([] { return false; }, c.Away);
      EXPECT_GE(browser_->Evaluate(tries).toInt(), 1) << "a server away was not tried again";
      EXPECT_FALSE(browser_->Evaluate(refusedLink).toBool())
          << "a server away was taken for a refusal";
    }
    TLiveServer next(room, c.NextKey, TGradeScale{});
    ASSERT_TRUE(next.ListenOnLoopback(port, &error)) << error.toStdString();
    if (!c.Refused) {
      EXPECT_TRUE(Holds(onLink, 5s)) << Text("document.getElementById('link').textContent");
      EXPECT_EQ(Text("document.getElementById('error').textContent"), "");
      continue;
    }
    ASSERT_TRUE(Holds(refusedLink, 5s)) << Text("document.getElementById('link').textContent");
    const std::string told = Text("document.getElementById('error').textContent");
    EXPECT_NE(told.find("не принял ключ"), std::string::npos) << told;
    EXPECT_NE(told.find("обновите"), std::string::npos) << told;
    // It stops: no socket more over three seconds, where it would try one a second.
    const int triedBefore = browser_->Evaluate(tries).toInt();
    PumpUntil([] { return false; }, 3s);
    EXPECT_EQ(browser_->Evaluate(tries).toInt(), triedBefore) << "the page went on trying";
    EXPECT_TRUE(browser_->Evaluate(refusedLink).toBool());

    // Loaded anew, as the message says, the page is on the server again.
    ASSERT_TRUE(browser_->Open(next.LoopbackUrl().toStdString())) << browser_->Error();
    EXPECT_TRUE(Holds(onLink, 5s));
    EXPECT_EQ(Text("document.getElementById('error').textContent"), "");
  }
}

// A control the server refuses for its key says the same, rather than a bare refusal.
TEST_F(LivePageInABrowser, AControlRefusedForItsKeySaysToLoadThePageAnew) {
  ASSERT_TRUE(Holds("document.getElementById('link').textContent === 'на связи'", 5s));
  // The page's requests lose their key on the way, as a server with another key sees it.
  browser_->Evaluate(
      "const sent = window.fetch; window.fetch = (path, options) => sent(path, "
      "{...options, headers: {'Content-Type': 'application/json'}}); true");
  ClickAndAnswer("document.getElementById('accept')", "yes");
  EXPECT_TRUE(Holds("document.getElementById('error').textContent.includes('не принял ключ')"))
      << Text("document.getElementById('error').textContent");
  EXPECT_TRUE(live_->Class.Room().Accepting()) << "the refused control acted";
}

// «ждёт сеть» is for a pupil whose runner went silent: those whose runners keep saying
// they are alive stay «отвечает» however long they think.
TEST_F(LivePageInABrowser, OnlyPupilsWhoseRunnersWentSilentWaitForTheNetwork) {
  constexpr std::chrono::milliseconds kBeat{kAliveEveryMs};
  const auto beating = [](int pupil) { return pupil % 2 == 0; };
  for (std::chrono::milliseconds quiet{0}; quiet <= kQuietAfter; quiet += kBeat) {
    live_->Class.Pass(kBeat);
    for (int i = 0; i < kPupils; ++i) {
      if (beating(i)) {
        ASSERT_TRUE(live_->Class.SayAlive(i)) << i;
      }
    }
  }
  std::string shown = "true";
  for (int i = 0; i < kPupils; ++i) {
    shown += " && " + CellText(live_->Class.Seat(i), "state") + " === '" +
             (beating(i) ? "отвечает" : "ждёт сеть") + "'";
  }
  EXPECT_TRUE(Holds(shown, 3s)) << Text(CellText(live_->Class.Seat(0), "state")) << ", "
                                << Text(CellText(live_->Class.Seat(1), "state"));
  // A silent runner heard again is answering again.
  ASSERT_TRUE(live_->Class.SayAlive(1));
  EXPECT_TRUE(Holds(CellText(live_->Class.Seat(1), "state") + " === 'отвечает'", 3s));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
