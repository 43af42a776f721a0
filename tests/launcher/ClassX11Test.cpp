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
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/ScratchDir.h"
#include "tests/common/ShellOutput.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/launcher/LauncherOnX.h"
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

  std::string display_;
  TScratchDir teacher_;
  fs::path teacherKit_ = teacher_.Path() / "kit";
  std::unique_ptr<TClassServerProcess> server_;
  TKitFixture pupil_;
  TScratchDir pupilHome_;
  pid_t launcher_ = 0;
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
// session while the runner waits.
TEST_F(ClassX11Test, ClicksDuringAnOutageAnswerNothingAndASignalEndsTheWaitingRunner) {
  const TXScreen screen(display_);
  TClassClient teacherSide(server_->Address, (pupilHome_.Path() / "test pins.txt"));
  const auto post = [&](const char* path, const std::string& json) {
    return teacherSide.Post(path, json, 5000);
  };
  TCall call = post("/tests", TestsRequestJson(server_->Code));
  TTestsReply tests;
  ASSERT_EQ(call.Result, TCallResult::Ok);
  ASSERT_TRUE(ParseTestsReply(call.Body, &tests));
  ASSERT_FALSE(tests.Tests.empty());
  call = post("/join", JoinRequestJson({server_->Code, kPupil, kClass, tests.Tests[0].Id}));
  TJoinReply joined;
  ASSERT_EQ(call.Result, TCallResult::Ok);
  ASSERT_TRUE(ParseJoinReply(call.Body, &joined));
  const auto served = [&] {
    TClassScreen shown;
    const TCall asked = post("/screen", TokenRequestJson({joined.Token}));
    EXPECT_EQ(asked.Result, TCallResult::Ok);
    EXPECT_TRUE(ParseScreen(asked.Body, &shown));
    return shown;
  };

  const fs::path runnerProgram = pupil_.Dir() / "bin" / "quizrun-class";
  const pid_t runner = ::fork();
  if (runner == 0) {
    ::setenv("HOME", pupilHome_.Path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv(kClassServerVariable, server_->Address.c_str(), 1);
    ::setenv(kClassTokenVariable, joined.Token.c_str(), 1);
    if (::chdir(pupil_.Dir().c_str()) == 0) {
      ::execl(runnerProgram.c_str(), runnerProgram.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  ASSERT_GT(runner, 0);
  const TRgb background = TKitFixture::kBackground;
  ASSERT_TRUE(WaitFor([&] { return screen.Shows(kRunner + QPoint(5, 300), background); }))
      << "the runner never showed its question";
  const auto click = [&](QPoint at) {
    const QPoint point = kRunner + at;
    XDo("mousemove " + std::to_string(point.x()) + " " + std::to_string(point.y()) +
        " sleep 0.05 click 1");
  };
  const auto verdictCame = [&](const char* which) {
    EXPECT_TRUE(WaitFor([&] { return VerdictOnScreen(screen) != -1; }, 5s))
        << "no verdict for " << which;
    EXPECT_TRUE(WaitFor([&] { return VerdictOnScreen(screen) == -1; }, 5s))
        << "the verdict for " << which << " stayed";
  };
  click(SlotCentre(0));
  verdictCame("the first answer");

  // The server stops; the second answer waits. The pupil, seeing the notice, clicks
  // other slots, and the restart button too.
  ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
  click(SlotCentre(1));
  const QPoint noticeSpot = kRunner + QPoint(320, 470);
  EXPECT_TRUE(WaitFor(
      [&] {
        return screen.Shows(noticeSpot, {0xFF, 0xF3, 0xB0});
      },
      8s))
      << "no notice that the server is away";
  for (int k = 0; k < 3; ++k) {
    click(SlotCentre(k % 2 == 0 ? 2 : 0));
    std::this_thread::sleep_for(200ms);
  }
  click(QPoint(430 + 50, kExitButtonY));  // the restart button
  std::this_thread::sleep_for(300ms);
  ::kill(server_->Pid(), SIGCONT);
  verdictCame("the answer that waited");
  // Time for any click kept back to do harm, had it been kept.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(VerdictOnScreen(screen), -1) << "a click made during the outage was answered";
  TClassScreen now = served();
  EXPECT_EQ(now.Answered, 2) << "clicks made during the outage answered questions";
  EXPECT_EQ(now.Correct + now.Errors, 2);
  EXPECT_FALSE(now.Finished);

  // Again the server stops, with an answer on its way; the session then ends: the
  // runner is gone within a second, ended by the signal, and the run stays open.
  ASSERT_EQ(::kill(server_->Pid(), SIGSTOP), 0);
  click(SlotCentre(0));
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(::kill(runner, SIGTERM), 0);
  const auto signalled = std::chrono::steady_clock::now();
  int status = -1;
  EXPECT_TRUE(WaitFor([&] { return ::waitpid(runner, &status, WNOHANG) == runner; }, 5s))
      << "the runner did not end";
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_LT(took, 1s) << "the runner took "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms to end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ::kill(runner, SIGKILL);
  ::waitpid(runner, nullptr, WNOHANG);
  ::kill(server_->Pid(), SIGCONT);
  now = served();
  EXPECT_FALSE(now.Finished) << "the run was closed with the runner";
  EXPECT_GE(now.Answered, 2);
  EXPECT_LE(now.Answered, 3);
}

}  // namespace

int main(int argc, char** argv) {
  // The expected screens are drawn here, off the screen; the programs run on the X server.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
