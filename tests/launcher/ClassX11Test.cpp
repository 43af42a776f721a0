// SPDX-License-Identifier: GPL-3.0-or-later
// A whole class test on an X server: the teacher's real class server on loopback, the
// pupil's real launcher and runner in a kit that only names the server, each side with
// a home of its own. The pupil gives the class code, name and class, and answers all 35
// questions with the mouse; then the teacher's record holds what the results screen
// showed, and the pupil's side holds nothing of the bank.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "kit/journal/RecordFormat.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/PrivateXServer.h"
#include "tests/common/ScratchDir.h"
#include "tests/common/ShellOutput.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/launcher/LauncherOnX.h"
#include "tests/server/LiveTeacher.h"
#include "tests/ui/RunnerTestKit.h"
#include "tests/common/SkipOrFail.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The runner's window on the 1024 x 768 screen: 640 x 480 at (192, 144).
constexpr QPoint kRunner(192, 144);
constexpr QRect kVerdictBox(114, 9, 199, 20);
// The picture buttons along the top are widgets of their own, not on the canvas.
constexpr QRect kButtons(324, 10, 312, 25);
constexpr int kExitButtonX = 586;
constexpr int kExitButtonY = 22;
// The teacher's bank: these words never reach the pupil's side.
constexpr char kBankWord[] = "Вопрос учителя";
constexpr char kRightAnswer[] = "верный ответ";
// Typed with the keyboard's own letters: xdotool types others by remapping a key for
// each, which a loaded machine now and then loses. The Cyrillic names go through the
// same fields in the launcher's own tests.
constexpr char kPupil[] = "Ivanov Petr";
constexpr char kClass[] = "7B";
// The runner's notice strip along the bottom of its window, and its colour.
constexpr QPoint kNoticeSpot(320, 470);
constexpr TRgb kNoticeColour{0xFF, 0xF3, 0xB0};
// The line of the server's terminal that gives the teacher's key.
constexpr char kKeyLine[] = "Ключ учителя (не сообщайте ученикам): ";

// The X server's screen, read directly.
class TXScreen {
 public:
  explicit TXScreen(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (!xcb_connection_has_error(connection_))
      root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~TXScreen() { xcb_disconnect(connection_); }
  TXScreen(const TXScreen&) = delete;
  TXScreen& operator=(const TXScreen&) = delete;

  // The pixels of an area of the screen (24-bit, 32 bits a pixel); null on failure.
  QImage Grab(const QRect& area) const {
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, area.x(),
                                          area.y(), area.width(), area.height(), ~0u),
                            nullptr);
    if (!reply) return {};
    QImage image;
    if (xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
      image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                     QImage::Format_RGB32)
                  .copy();
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000u;
      }
    }
    std::free(reply);
    return image;
  }

  bool Shows(const QPoint& at, TRgb colour) const {
    const QImage pixel = Grab(QRect(at, QSize(1, 1)));
    return !pixel.isNull() && PixelAt(pixel, 0, 0) == colour;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

// The verdict the screen shows now: 1 right, 0 wrong, -1 none.
int VerdictOnScreen(const TXScreen& screen) {
  const QImage box = screen.Grab(kVerdictBox.translated(kRunner));
  if (box.isNull()) return -1;
  const QRect all(QPoint(0, 0), box.size());
  if (AnyPixel(box, all, {0, 255, 0})) return 1;
  if (AnyPixel(box, all, {255, 0, 0})) return 0;
  return -1;
}

// Runs xdotool, for ten seconds at most (a --sync waits for the X server's word).
void XDo(const std::string& arguments) {
  Output("timeout 10 xdotool " + arguments + " 2>/dev/null");
}

class ClassX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("QUIZKIT_X_DISPLAY");
    QUIZKIT_SKIP_OR_FAIL_WITHOUT(display && *display, "an X server (QUIZKIT_X_DISPLAY)");
    display_ = display;
    ::setenv("DISPLAY", display, 1);

    // The teacher: a kit of one test of four-answer questions, and a home.
    WriteFile(teacherKit_ / "TESTINFO.DAT", "Физика\r\nphys.dat\r\n");
    std::string bank;
    for (int q = 0; q < 5; ++q) {
      bank += std::string(kBankWord) + " " + std::to_string(q) + "\n4\n" + kRightAnswer +
              "\nневерный 1\nневерный 2\nневерный 3\n\n";
    }
    WriteFile(teacherKit_ / "phys.dat", bank);
    server_ = std::make_unique<TClassServerProcess>(teacherKit_, teacher_.Path() / "home");
    ASSERT_FALSE(server_->Address.empty()) << "the class server did not start";

    // The pupil: the runner's pictures, the server's address and the programs.
    WriteFile(pupil_.Dir() / "CLASS.TXT", server_->Address + "\n");
    fs::create_directories(pupil_.Dir() / "bin");
    fs::copy_file(QUIZMENU_PATH, pupil_.Dir() / "bin" / "quizmenu");
    fs::copy_file(QUIZRUN_PATH, pupil_.Dir() / "bin" / "quizrun");
    fs::copy_file(QUIZRUN_CLASS_PATH, pupil_.Dir() / "bin" / "quizrun-class");
    fs::create_directories(pupilHome_.Path());
  }

  void TearDown() override {
    if (const pid_t runner = ProcessOf(pupil_.Dir() / "bin" / "quizrun-class")) {
      ::kill(runner, SIGKILL);
    }
    if (launcher_ > 0) {
      ::kill(launcher_, SIGKILL);
      ::waitpid(launcher_, nullptr, 0);
    }
  }

  // The launcher in the pupil's kit, as the pupil's session starts it.
  void StartLauncher() {
    launcher_ = ::fork();
    if (launcher_ == 0) {
      ::setenv("HOME", pupilHome_.Path().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      for (const char* name : {"XDG_CONFIG_HOME", "QUIZKIT_CLASS_SERVER", "QUIZKIT_CLASS_TOKEN",
                               "QUIZKIT_RESULTS", "QUIZKIT_PUPIL", "QUIZKIT_CLASS"}) {
        ::unsetenv(name);
      }
      if (::chdir(pupil_.Dir().c_str()) == 0) {
        const std::string program = (pupil_.Dir() / "bin" / "quizmenu").string();
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
  }

  // Gives the window the keyboard, then types each text, pressing Tab between them
  // and Return after the last. (xdotool's type takes the rest of its command line.)
  void Type(const std::string& window, const std::vector<std::string>& texts) {
    XDo("windowfocus --sync " + window);
    for (size_t k = 0; k < texts.size(); ++k) {
      XDo("type --delay 20 " + ShellQuoted(texts[k]));
      XDo(k + 1 < texts.size() ? "key Tab" : "key Return");
    }
  }

  // A pupil's machine talking to the server as the launcher does: the pupil joined to
  // the kit's test; the run's token, empty when the join failed.
  std::string Join(const std::string& pupil) {
    TCall call = Post(kRouteTests, TestsRequestJson(server_->Code));
    TTestsReply tests;
    if (call.Result != TCallResult::Ok || !ParseTestsReply(call.Body, &tests) ||
        tests.Tests.empty()) {
      return {};
    }
    TJoinRequest request;
    request.Code = server_->Code;
    request.Pupil = pupil;
    request.Class = kClass;
    request.Test = tests.Tests[0].Id;
    call = Post(kRouteJoin, JoinRequestJson(request));
    TJoinReply joined;
    return call.Result == TCallResult::Ok && ParseJoinReply(call.Body, &joined) ? joined.Token
                                                                                : std::string();
  }

  TCall Post(const char* path, const std::string& json) {
    if (!client_) {
      client_ =
          std::make_unique<TClassClient>(server_->Address, pupilHome_.Path() / "test pins.txt");
    }
    return client_->Post(path, json, 5000);
  }

  // The run's screen as the server has it now.
  TClassScreen Served(const std::string& token) {
    TClassScreen shown;
    const TCall asked = Post(kRouteScreen, TokenRequestJson({token}));
    EXPECT_EQ(asked.Result, TCallResult::Ok) << asked.Refusal.Message;
    EXPECT_TRUE(asked.Result != TCallResult::Ok || ParseScreen(asked.Body, &shown));
    return shown;
  }

  // The runner alone on a joined run, as the launcher starts it, once it shows the
  // question; 0 when it never did.
  pid_t StartRunner(const TXScreen& screen, const std::string& token) {
    const fs::path program = pupil_.Dir() / "bin" / "quizrun-class";
    const pid_t runner = ::fork();
    if (runner == 0) {
      ::setenv("HOME", pupilHome_.Path().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::unsetenv("XDG_CONFIG_HOME");
      ::setenv(kClassServerVariable, server_->Address.c_str(), 1);
      ::setenv(kClassTokenVariable, token.c_str(), 1);
      if (::chdir(pupil_.Dir().c_str()) == 0) {
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    if (runner < 0) return 0;
    const TRgb background = TKitFixture::kBackground;
    if (!WaitFor([&] { return screen.Shows(kRunner + QPoint(5, 300), background); })) return 0;
    return runner;
  }

  // A click on the runner's window, at a point of it.
  void Click(QPoint at) {
    const QPoint point = kRunner + at;
    XDo("mousemove " + std::to_string(point.x()) + " " + std::to_string(point.y()) +
        " sleep 0.05 click 1");
  }

  // A verdict came within five seconds, and went again within five more.
  void ExpectVerdict(const TXScreen& screen, const char* which) {
    EXPECT_TRUE(WaitFor([&] { return VerdictOnScreen(screen) != -1; }, 5s))
        << "no verdict for " << which;
    EXPECT_TRUE(WaitFor([&] { return VerdictOnScreen(screen) == -1; }, 5s))
        << "the verdict for " << which << " stayed";
  }

  // The runner ends within a second of now, and is reaped; its wait status.
  static int ExpectEndsWithinASecond(pid_t runner) {
    const auto from = std::chrono::steady_clock::now();
    int status = -1;
    EXPECT_TRUE(WaitFor([&] { return ::waitpid(runner, &status, WNOHANG) == runner; }, 5s))
        << "the runner did not end";
    const auto took = std::chrono::steady_clock::now() - from;
    EXPECT_LT(took, 1s) << "the runner took "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms to end";
    ::kill(runner, SIGKILL);
    ::waitpid(runner, nullptr, WNOHANG);
    return status;
  }

  // The server again, on the same port, from the same teacher's home.
  void RestartServer(int signal) {
    const int port = server_->Port;
    client_.reset();
    if (signal == SIGKILL) {
      server_->Kill();
    } else {
      EXPECT_TRUE(server_->StopWith(signal)) << "the server did not end cleanly";
    }
    server_.reset();
    server_ = std::make_unique<TClassServerProcess>(teacherKit_, teacher_.Path() / "home", port);
  }

  std::string display_;
  TScratchDir teacher_;
  fs::path teacherKit_ = teacher_.Path() / "kit";
  std::unique_ptr<TClassServerProcess> server_;
  TKitFixture pupil_;
  TScratchDir pupilHome_;
  pid_t launcher_ = 0;
  std::unique_ptr<TClassClient> client_;
};

TEST_F(ClassX11Test, APupilTakesAWholeTestWithTheMouseAndTheTeacherKeepsTheRecord) {
  const TXScreen screen(display_);
  StartLauncher();

  // The launcher's window comes up first; then, the server reached, the class code is
  // asked in a box of its own, before the list.
  std::string launcher;
  ASSERT_TRUE(WaitFor([&] { return !(launcher = VisibleWindowOf(launcher_)).empty(); }))
      << "no launcher window";
  std::string codeBox;
  ASSERT_TRUE(WaitFor([&] {
    std::istringstream windows(
        Output("xdotool search --onlyvisible --pid " + std::to_string(launcher_) + " 2>/dev/null"));
    for (std::string window; std::getline(windows, window);) {
      if (!window.empty() && window != launcher) codeBox = window;
    }
    return !codeBox.empty();
  })) << "the launcher asked for no class code";
  Type(codeBox, {server_->Code});

  // The server's test, listed and selected; run it, as this pupil of this class.
  // Without --sync: the pointer may stand there already, left by another test, and
  // xdotool would then wait for a move that never comes.
  XDo("mousemove --window " + launcher + " " + std::to_string(kRunButtonX) + " " +
      std::to_string(kRunButtonY) + " click 1");
  std::string pupilBox;
  ASSERT_TRUE(WaitFor([&] { return !(pupilBox = VisibleWindowOf(launcher_, "Ученик")).empty(); }))
      << "the launcher asked for no pupil";
  Type(pupilBox, {kPupil, kClass});

  const fs::path runnerProgram = pupil_.Dir() / "bin" / "quizrun-class";
  pid_t runner = 0;
  ASSERT_TRUE(WaitFor([&] { return (runner = ProcessOf(runnerProgram)) != 0; }))
      << "no runner started";
  const TRgb background = TKitFixture::kBackground;
  ASSERT_TRUE(WaitFor([&] { return screen.Shows(kRunner + QPoint(5, 300), background); }))
      << "the runner never showed its question";

  // Every question answered with the mouse, on slots in turn; each verdict as the
  // screen shows it, then its going.
  int right = 0;
  int wrong = 0;
  for (int n = 0; n < kRunLength; ++n) {
    const QPoint slot = kRunner + SlotCentre(n % 4);
    XDo("mousemove " + std::to_string(slot.x()) + " " + std::to_string(slot.y()) +
        " sleep 0.05 click 1");
    int verdict = -1;
    ASSERT_TRUE(WaitFor([&] { return (verdict = VerdictOnScreen(screen)) != -1; }, 3s))
        << "no verdict for answer " << n + 1;
    (verdict == 1 ? right : wrong) += 1;
    ASSERT_TRUE(WaitFor([&] { return VerdictOnScreen(screen) == -1; }, 4s))
        << "the verdict of answer " << n + 1 << " stayed";
  }
  ASSERT_EQ(right + wrong, kRunLength);

  // The results screen, away from the pointer; the teacher's record of the run.
  XDo("mousemove 5 5");
  const TRgb mark = TKitFixture::kMarks[0];
  ASSERT_TRUE(WaitFor([&] { return screen.Shows(kRunner + QPoint(22, 105), mark); }, 5s))
      << "no results screen";
  const QImage results = screen.Grab(QRect(kRunner, QSize(640, 480)));
  std::vector<TJournalRecord> records = JournalRecordsOnce(
      teacherKit_ / "results",
      [](const auto& records) { return records.size() == 1 && records[0].Status == "finished"; });
  ASSERT_EQ(records.size(), 1u) << "no record on the teacher's side";
  ASSERT_EQ(records[0].Status, "finished");
  const TJournalRecord& record = records[0];
  EXPECT_EQ(record.Pupil, kPupil);
  EXPECT_EQ(record.Class, kClass);
  EXPECT_EQ(record.Test, "Физика");
  EXPECT_EQ(record.Answers.size(), static_cast<size_t>(kRunLength));
  EXPECT_EQ(record.Correct, right);
  EXPECT_EQ(record.Errors, wrong);
  EXPECT_EQ(record.Percent, right * 100 / kRunLength);
  // The screen showed the record's figures: it is the results screen of a run with
  // them, pixel for pixel, but for the buttons.
  TClassScreen recorded;
  recorded.RunLength = kRunLength;
  recorded.Finished = true;
  recorded.Correct = record.Correct;
  recorded.Errors = record.Errors;
  recorded.Percent = record.Percent;
  QImage expected = LocalCanvasOf(recorded);
  QImage shown = results;
  for (QImage* image : {&expected, &shown}) image->convertTo(QImage::Format_RGB32);
  for (int y = kButtons.top(); y <= kButtons.bottom(); ++y) {
    for (int x = kButtons.left(); x <= kButtons.right(); ++x)
      shown.setPixel(x, y, expected.pixel(x, y));
  }
  EXPECT_TRUE(shown == expected) << "the results screen is not the record's";

  // The teacher releases the test's mistakes while the results are on the screen.
  server_->Type("ошибки 0", "(да/нет)");
  EXPECT_NE(server_->Type("да", "Сделано.").find("Сделано."), std::string::npos);

  // The runner's Exit: it ends, and the launcher shows the pupil's mistakes; then the
  // launcher's Exit.
  XDo("mousemove " + std::to_string(kRunner.x() + kExitButtonX) + " " +
      std::to_string(kRunner.y() + kExitButtonY) + " sleep 0.2 click 1");
  EXPECT_TRUE(WaitFor([&] { return ProcessOf(runnerProgram) == 0; }, 10s)) << "the runner stayed";
  std::string mistakes;
  EXPECT_TRUE(
      WaitFor([&] { return !(mistakes = VisibleWindowOf(launcher_, "Мои ошибки")).empty(); }, 10s))
      << "the launcher showed no mistakes";
  const auto noted = JournalRecordsOnce(teacherKit_ / "results", [](const auto& records) {
    return records.size() == 1 && records[0].MistakesShown == 1;
  });
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted[0].MistakesShown, 1) << "the record does not say the mistakes were shown";
  if (!mistakes.empty()) XDo("windowfocus --sync " + mistakes + " key Escape");
  XDo("windowfocus --sync " + launcher + " key Escape");
  int status = -1;
  EXPECT_TRUE(WaitFor([&] { return ::waitpid(launcher_, &status, WNOHANG) == launcher_; }, 10s))
      << "the launcher stayed";
  launcher_ = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Leaving the finished run changes nothing of it.
  std::this_thread::sleep_for(300ms);
  records = JournalRecordsOnce(teacherKit_ / "results", [](const auto&) { return true; });
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Status, "finished");
  EXPECT_EQ(records[0].Correct, right);

  // Nothing of the bank on the pupil's side: no tests.dat, no file with its texts.
  for (const fs::path& side : {pupil_.Dir(), pupilHome_.Path()}) {
    for (const auto& entry : fs::recursive_directory_iterator(side)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_NE(QString::fromStdString(entry.path().filename().string()).toLower(), "tests.dat")
          << entry.path();
      const std::string bytes = ReadFile(entry.path());
      EXPECT_EQ(bytes.find(kBankWord), std::string::npos) << entry.path();
      EXPECT_EQ(bytes.find(kRightAnswer), std::string::npos) << entry.path();
    }
  }
}

// The runner alone on a run joined for it, as the launcher starts it; a server that
// stops answering (SIGSTOP) while the pupil goes on clicking; then the end of the
// session while the runner waits, and the pupil coming back to the run.
TEST_F(ClassX11Test, ClicksDuringAnOutageAnswerNothingAndASignalEndsTheWaitingRunner) {
  const TXScreen screen(display_);
  const std::string token = Join(kPupil);
  ASSERT_FALSE(token.empty()) << "the pupil could not join";
  const pid_t runner = StartRunner(screen, token);
  ASSERT_GT(runner, 0) << "the runner never showed its question";
  Click(SlotCentre(0));
  ExpectVerdict(screen, "the first answer");

  // The server stops; the second answer waits. The pupil, seeing the notice, clicks
  // other slots, and the restart button too.
  const TClassScreen second = Served(token);
  ASSERT_EQ(second.Answers.size(), 4u);
  ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
  Click(SlotCentre(1));
  const QPoint noticeSpot = kRunner + kNoticeSpot;
  EXPECT_TRUE(WaitFor([&] { return screen.Shows(noticeSpot, kNoticeColour); }, 8s))
      << "no notice that the server is away";
  for (int k = 0; k < 3; ++k) {
    Click(SlotCentre(k % 2 == 0 ? 2 : 0));
    std::this_thread::sleep_for(200ms);
  }
  Click(QPoint(430 + 50, kExitButtonY));  // the restart button
  std::this_thread::sleep_for(300ms);
  ::kill(server_->Pid(), SIGCONT);
  ExpectVerdict(screen, "the answer that waited");
  // Time for any click kept back to do harm, had it been kept.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(VerdictOnScreen(screen), -1) << "a click made during the outage was answered";
  TClassScreen now = Served(token);
  EXPECT_EQ(now.Answered, 2) << "clicks made during the outage answered questions";
  EXPECT_EQ(now.Correct + now.Errors, 2);
  EXPECT_FALSE(now.Finished);
  // The journal holds the two answers, the second the one clicked on the question the
  // pupil saw when the server went away.
  std::vector<TJournalRecord> records = JournalRecordsOnce(
      teacherKit_ / "results",
      [](const auto& records) { return records.size() == 1 && records[0].Answers.size() >= 2; });
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].Answers.size(), 2u) << "the journal holds answers never shown";
  EXPECT_EQ(records[0].Answers[1].Question, second.Question);
  EXPECT_EQ(records[0].Answers[1].Chosen, second.Answers[1]);

  // Again the server stops, with an answer on its way; the session then ends: the
  // runner is gone within a second, ended by the signal, and the run stays open.
  ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
  Click(SlotCentre(0));
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(::kill(runner, SIGTERM), 0);
  const int status = ExpectEndsWithinASecond(runner);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ::kill(server_->Pid(), SIGCONT);
  // The click the runner had sent before it ended reaches the server now, or never.
  std::this_thread::sleep_for(1s);
  now = Served(token);
  EXPECT_FALSE(now.Finished) << "the run was closed with the runner";
  EXPECT_GE(now.Answered, 2);
  EXPECT_LE(now.Answered, 3);

  // The pupil logs in again: the runner takes up the run at the question the server
  // shows, and the next answer counts in it.
  const pid_t again = StartRunner(screen, token);
  ASSERT_GT(again, 0) << "the runner did not take up the run";
  Click(SlotCentre(3));
  ExpectVerdict(screen, "the answer after coming back");
  const TClassScreen resumed = Served(token);
  EXPECT_EQ(resumed.Answered, now.Answered + 1);
  EXPECT_FALSE(resumed.Finished);
}

// The pupil's session ends under a runner that waits for the server: a hangup (its
// terminal closed), or its X server gone. Each time the runner ends within a second
// and the server keeps the run open.
TEST_F(ClassX11Test, AHangupOrALostXServerEndsTheWaitingRunner) {
  struct TCase {
    const char* Name;
    bool LoseX;
  };
  const TCase cases[] = {{"hangup", false}, {"X server lost", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrivateXServer x;
    ASSERT_FALSE(x.Display().empty()) << "no X server of the test's own";
    // The runner and the pointer on that X server.
    ::setenv("DISPLAY", x.Display().c_str(), 1);
    const TXScreen screen(x.Display());
    const std::string token = Join(std::string("Pupil ") + (c.LoseX ? "Two" : "One"));
    ASSERT_FALSE(token.empty()) << "the pupil could not join";
    const pid_t runner = StartRunner(screen, token);
    ASSERT_GT(runner, 0) << "the runner never showed its question";
    Click(SlotCentre(0));
    ExpectVerdict(screen, "the first answer");

    ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
    Click(SlotCentre(1));
    std::this_thread::sleep_for(1500ms);
    if (c.LoseX) {
      x.Kill();
    } else {
      ASSERT_EQ(::kill(runner, SIGHUP), 0);
    }
    const int status = ExpectEndsWithinASecond(runner);
    if (!c.LoseX) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    }
    ::kill(server_->Pid(), SIGCONT);
    ::setenv("DISPLAY", display_.c_str(), 1);
    std::this_thread::sleep_for(1s);
    const TClassScreen now = Served(token);
    EXPECT_FALSE(now.Finished) << "the run was closed with the runner";
    EXPECT_GE(now.Answered, 1);
    EXPECT_LE(now.Answered, 2);
  }
}

// The teacher lets the pupil start again from the terminal (the page's control acts
// through the same call): the pupil's next click is told so and answers nothing; the
// new run starts and takes the clicks after it. Then the teacher ends the lesson: the
// pupil's next click is told so and answers nothing, and the run is recorded.
TEST_F(ClassX11Test, ThePupilIsToldOfTheTeachersRestartAndOfTheLessonsEnd) {
  const TXScreen screen(display_);
  const std::string token = Join(kPupil);
  ASSERT_FALSE(token.empty()) << "the pupil could not join";
  const pid_t runner = StartRunner(screen, token);
  ASSERT_GT(runner, 0) << "the runner never showed its question";
  Click(SlotCentre(0));
  ExpectVerdict(screen, "the first answer");
  Click(SlotCentre(1));
  ExpectVerdict(screen, "the second answer");

  EXPECT_NE(server_->Type("заново 1", "(да/нет)").find(kPupil), std::string::npos);
  EXPECT_NE(server_->Type("да", "Сделано.").find("Сделано."), std::string::npos);
  Click(SlotCentre(2));
  EXPECT_TRUE(WaitFor([&] { return screen.Shows(kRunner + kNoticeSpot, kNoticeColour); }, 5s))
      << "the pupil was not told of the teacher's restart";
  EXPECT_EQ(VerdictOnScreen(screen), -1) << "the click on the closed run had a verdict";
  // The closed run is recorded with the answers it had; the new one, which the runner
  // began on being told (clicks meanwhile are not taken), with none.
  const auto isRestarted = [](const TJournalRecord& r) { return r.Status == kStatusRestarted; };
  const auto isNew = [](const TJournalRecord& r) {
    return r.Status == kStatusAnswering && r.Answers.empty();
  };
  std::vector<TJournalRecord> records =
      JournalRecordsOnce(teacherKit_ / "results", [&](const auto& records) {
        return std::any_of(records.begin(), records.end(), isRestarted) &&
               std::any_of(records.begin(), records.end(), isNew);
      });
  ASSERT_EQ(std::count_if(records.begin(), records.end(), isRestarted), 1);
  for (const TJournalRecord& record : records) {
    EXPECT_EQ(record.Answers.size(), isRestarted(record) ? 2u : 0u)
        << record.Status << ": the click told of the restart was recorded";
  }

  // The new run takes the next click.
  Click(SlotCentre(3));
  ExpectVerdict(screen, "the first answer of the new run");
  records = JournalRecordsOnce(teacherKit_ / "results", [](const auto& records) {
    return std::any_of(records.begin(), records.end(), [](const auto& r) {
      return r.Status == kStatusAnswering && r.Answers.size() == 1;
    });
  });
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const auto& r) {
                            return r.Status == kStatusAnswering && r.Answers.size() == 1;
                          }),
            1)
      << "the new run does not hold its one answer";

  EXPECT_NE(server_->Type("конец", "(да/нет)").find("(да/нет)"), std::string::npos);
  EXPECT_NE(server_->Type("да", "Сделано.").find("Сделано."), std::string::npos);
  // The notice of the restart went with the first verdict of the new run.
  EXPECT_TRUE(WaitFor([&] { return !screen.Shows(kRunner + kNoticeSpot, kNoticeColour); }, 3s));
  Click(SlotCentre(0));
  EXPECT_TRUE(WaitFor([&] { return screen.Shows(kRunner + kNoticeSpot, kNoticeColour); }, 5s))
      << "the pupil was not told the lesson is over";
  EXPECT_EQ(VerdictOnScreen(screen), -1) << "a click after the lesson's end had a verdict";
  records = JournalRecordsOnce(teacherKit_ / "results", [](const auto& records) {
    return std::none_of(records.begin(), records.end(),
                        [](const auto& r) { return r.Status == kStatusAnswering; });
  });
  ASSERT_EQ(records.size(), 2u);
  for (const TJournalRecord& record : records) {
    if (record.Status == kStatusRestarted) continue;
    EXPECT_EQ(record.Status, kStatusExited);
    EXPECT_EQ(record.Answers.size(), 1u) << "the click after the lesson's end was recorded";
  }
  EXPECT_EQ(::waitpid(runner, nullptr, WNOHANG), 0) << "the runner ended by itself";
}

// The pupils' machines are on before the teacher's: the launcher, finding no server,
// says so; once the server is up, «Запуск» reaches it and asks for the class code.
TEST_F(ClassX11Test, TheLauncherReachesAServerThatStartsAfterIt) {
  const int port = server_->Port;
  server_.reset();
  StartLauncher();
  std::string launcher;
  ASSERT_TRUE(WaitFor([&] { return !(launcher = VisibleWindowOf(launcher_)).empty(); }))
      << "no launcher window";
  // The launcher tries the server, and tells the pupil it is not there.
  const auto otherWindow = [&](std::string* found) {
    found->clear();
    std::istringstream windows(
        Output("xdotool search --onlyvisible --pid " + std::to_string(launcher_) + " 2>/dev/null"));
    for (std::string window; std::getline(windows, window);) {
      if (!window.empty() && window != launcher) *found = window;
    }
    return !found->empty();
  };
  std::string failure;
  ASSERT_TRUE(WaitFor([&] { return otherWindow(&failure); }, 10s))
      << "the pupil was not told that the server is not there";
  XDo("windowfocus --sync " + failure + " key Return");
  ASSERT_TRUE(WaitFor([&] { return !otherWindow(&failure); }, 5s)) << "the message stayed";

  server_ = std::make_unique<TClassServerProcess>(teacherKit_, teacher_.Path() / "home", port);
  ASSERT_FALSE(server_->Address.empty()) << "the class server did not start";
  // «Запуск» now reaches the server, which asks for the class code.
  XDo("mousemove --window " + launcher + " " + std::to_string(kRunButtonX) + " " +
      std::to_string(kRunButtonY) + " click 1");
  std::string codeBox;
  ASSERT_TRUE(WaitFor([&] { return otherWindow(&codeBox); }, 10s))
      << "the launcher did not ask for the class code once the server was up";
  Type(codeBox, {server_->Code});
  XDo("mousemove --window " + launcher + " " + std::to_string(kRunButtonX) + " " +
      std::to_string(kRunButtonY) + " click 1");
  EXPECT_TRUE(WaitFor([&] { return !VisibleWindowOf(launcher_, "Ученик").empty(); }))
      << "the launcher did not go on to the pupil's name";
}

// The server stopped and started again with one pupil's run finished and another's
// not yet answered: the live page shows both with their seat numbers, and the waiting
// pupil's runner goes on with its run. Off until the server keeps the lesson across a
// restart: today the finished run leaves the page, the seat numbers change and the
// unanswered run is forgotten.
TEST_F(ClassX11Test, ARestartedServerKeepsAFinishedAndAnUnansweredRun) {
  const TXScreen screen(display_);
  // The first pupil's run, answered to its end from the pupil's side of the wire.
  const std::string first = Join("Petrova Anna");
  ASSERT_FALSE(first.empty());
  TClassScreen shown = Served(first);
  for (int n = 0; n < kRunLength && !shown.Finished; ++n) {
    const TCall call = Post(kRouteAnswer, AnswerRequestJson({first, shown.Answered, 0}));
    TAnswerReply reply;
    ASSERT_EQ(call.Result, TCallResult::Ok) << n;
    ASSERT_TRUE(ParseAnswerReply(call.Body, &reply));
    shown = reply.Screen;
  }
  ASSERT_TRUE(shown.Finished);
  const std::string second = Join(kPupil);
  ASSERT_FALSE(second.empty());
  const pid_t runner = StartRunner(screen, second);
  ASSERT_GT(runner, 0) << "the runner never showed its question";
  const auto seats = [&] {
    const int port = std::atoi(
        server_->LineAfter("Наблюдение за классом на этом компьютере: http://127.0.0.1:").c_str());
    std::map<std::string, std::pair<int64_t, std::string>> byPupil;
    for (const TLiveSeat& seat : TLiveTeacher(port, server_->LineAfter(kKeyLine)).Seats()) {
      byPupil[seat.Pupil] = {seat.Seat, seat.State};
    }
    return byPupil;
  };
  const auto before = seats();
  ASSERT_EQ(before.size(), 2u);

  RestartServer(SIGTERM);
  ASSERT_FALSE(server_->Address.empty()) << "the class server did not start again";
  EXPECT_EQ(seats(), before) << "the live page lost a run or its seat";
  Click(SlotCentre(0));
  ExpectVerdict(screen, "the first answer after the restart");
  EXPECT_EQ(Served(second).Answered, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // The expected screens are drawn here, off the screen; the programs run on the X server.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
