// SPDX-License-Identifier: GPL-3.0-or-later
// The runner in a real window on an X server: a click with synthetic X input, the
// verdict seen on the screen within its second, then the Exit button; clicks made
// during the verdict's pause; the window's properties whatever the command line says;
// a close request from the window system.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/KitFixture.h"
#include "tests/common/ShellOutput.h"
#include "tests/common/SkipOrFail.h"

namespace {

using namespace std::chrono_literals;

std::string Shell(const std::string& command) { return ShellOutput(command); }

QImage Screenshot(const std::string& display, const std::string& file) {
  // The file's directory may hold spaces.
  Shell("DISPLAY=" + display + " import -window root '" + file + "' 2>/dev/null");
  return QImage(QString::fromStdString(file));
}

bool AnyColour(const QImage& image, QRect area, QRgb colour) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
  }
  return false;
}

TEST(RunnerOnX, AnswerWithTheMouseThenExit) {
  const char* display = std::getenv("QUIZKIT_X_DISPLAY");
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(display && *display, "an X server (QUIZKIT_X_DISPLAY)");
  const std::string x = display;

  TKitFixture kit;
  kit.WriteBank("Question\r\n2\r\nRight\r\nWrong\r\n\r\n");
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (chdir(kit.Dir().c_str()) != 0) _exit(127);
    execl(QUIZRUN_PATH, "quizrun", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);

  // The window: borderless 640 x 480, centred on the 1024 x 768 screen.
  // Whatever happens below, the runner does not outlive the test.
  struct TKillAtEnd {
    pid_t Pid;
    bool Reaped = false;
    ~TKillAtEnd() {
      if (!Reaped && kill(Pid, SIGKILL) == 0) waitpid(Pid, nullptr, 0);
    }
  } killAtEnd{pid};
  const std::string windowId =
      Shell("DISPLAY=" + x + " timeout 20 xdotool search --sync --onlyvisible --pid " +
            std::to_string(pid) + " | head -n 1");
  ASSERT_FALSE(windowId.empty()) << "no runner window appeared";
  std::this_thread::sleep_for(500ms);
  const int left = 192;
  const int top = 144;
  const std::string shot = (kit.Dir() / "shot.png").string();
  const QImage before = Screenshot(x, shot);
  ASSERT_FALSE(before.isNull());
  ASSERT_EQ(before.pixel(left + 5, top + 300) & 0xFFFFFF, qRgb(200, 200, 200) & 0xFFFFFF);

  // Onto slot 0, then a click: the verdict shows at once and stays for a second.
  const int slotX = left + 30 + TKitFixture::kSlotWidth / 2;
  const int slotY = top + 150 + TKitFixture::kSlotHeight / 2;
  Shell("DISPLAY=" + x + " xdotool mousemove " + std::to_string(slotX) + " " +
        std::to_string(slotY) + " sleep 0.3 click 1");
  std::this_thread::sleep_for(250ms);
  const QImage during = Screenshot(x, shot);
  const QRect verdict(left + 114, top + 9, 199, 20);
  EXPECT_TRUE(AnyColour(during, verdict, qRgb(0, 255, 0)) ||
              AnyColour(during, verdict, qRgb(255, 0, 0)))
      << "no verdict on the screen during the pause";

  std::this_thread::sleep_for(1500ms);
  const QImage after = Screenshot(x, shot);
  EXPECT_FALSE(AnyColour(after, verdict, qRgb(0, 255, 0)) ||
               AnyColour(after, verdict, qRgb(255, 0, 0)))
      << "the verdict stayed after the pause";
  const QRect counter(left + 10, top + 6, 87, 26);
  EXPECT_NE(before.copy(counter), after.copy(counter)) << "the counter did not change";

  // The Exit button ends the runner with status 0.
  Shell("DISPLAY=" + x + " xdotool mousemove " + std::to_string(left + 586) + " " +
        std::to_string(top + 22) + " sleep 0.2 click 1");
  int status = -1;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      killAtEnd.Reaped = true;
      break;
    }
    std::this_thread::sleep_for(100ms);
    status = -1;
  }
  if (status == -1) FAIL() << "the Exit button did not end the runner";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A runner started in a kit directory with these arguments after its name, killed at
// the end of the test unless it has ended by then.
class TRunnerProcess {
 public:
  TRunnerProcess(const std::string& display, const TKitFixture& kit,
                 std::vector<std::string> arguments = {})
      : display_(display) {
    arguments.insert(arguments.begin(), "quizrun");
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      if (chdir(kit.Dir().c_str()) != 0) _exit(127);
      execv(QUIZRUN_PATH, argv.data());
      _exit(127);
    }
  }
  ~TRunnerProcess() {
    if (pid_ > 0 && !reaped_ && kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
  }

  // The runner's visible window, empty when none appeared.
  std::string Window() const {
    std::string id =
        Shell("DISPLAY=" + display_ + " timeout 20 xdotool search --sync --onlyvisible --pid " +
              std::to_string(pid_) + " | head -n 1");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
  }

  // Waits until the screen shows this colour at this point (the runner has painted),
  // at most ten seconds; a loaded machine maps a window well before it paints it.
  bool WaitForColour(const TKitFixture& kit, QPoint at, QRgb colour) const {
    const std::string shot = (kit.Dir() / "paint.png").string();
    for (int i = 0; i < 50; ++i) {
      const QImage screen = Screenshot(display_, shot);
      if (!screen.isNull() && (screen.pixel(at) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  // The exit status, or -1000 when the runner still runs after ten seconds.
  int WaitForExit() {
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -2000;
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1000;
  }

  pid_t Pid() const { return pid_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

const char* Display() {
  const char* display = std::getenv("QUIZKIT_X_DISPLAY");
  return display && *display ? display : nullptr;
}

// The runner's window on the 1024 x 768 screen: 640 x 480 at (192, 144).
constexpr int kLeft = 192;
constexpr int kTop = 144;

// The progress bar's length in the screenshot: coloured pixels from x 7 on.
int BarLength(const QImage& shot) {
  int length = 0;
  while (length < 300 && (shot.pixel(kLeft + 7 + length, kTop + 465) & 0xFFFFFF) !=
                             (qRgb(200, 200, 200) & 0xFFFFFF)) {
    ++length;
  }
  return length;
}

TEST(RunnerOnX, ClicksDuringThePauseAreThrownAway) {
  const char* display = Display();
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(display, "an X server (QUIZKIT_X_DISPLAY)");
  const std::string x = display;
  TKitFixture kit;
  kit.WriteBank("Question\r\n2\r\nRight\r\nWrong\r\n\r\n");
  TRunnerProcess runner(x, kit);
  ASSERT_FALSE(runner.Window().empty()) << "no runner window appeared";
  std::this_thread::sleep_for(500ms);
  const std::string shot = (kit.Dir() / "shot.png").string();
  ASSERT_EQ(BarLength(Screenshot(x, shot)), 0);

  // A click answers; two more during its pause are thrown away, so the bar shows one
  // answer (260 / 35 truncated: 7 pixels) once the pause is over.
  const int slotX = kLeft + 30 + TKitFixture::kSlotWidth / 2;
  const int slotY = kTop + 150 + TKitFixture::kSlotHeight / 2;
  Shell("DISPLAY=" + x + " xdotool mousemove " + std::to_string(slotX) + " " +
        std::to_string(slotY) + " sleep 0.3 click 1 sleep 0.3 click 1 sleep 0.3 click 1");
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(BarLength(Screenshot(x, shot)), 7) << "a click during the pause was answered";

  // A click after the pause answers the next question.
  Shell("DISPLAY=" + x + " xdotool click 1");
  std::this_thread::sleep_for(1800ms);
  EXPECT_EQ(BarLength(Screenshot(x, shot)), 14) << "the click after the pause was lost";
}

TEST(RunnerOnX, QtOptionsChangeNothingAndTheWindowHasTheKitsNames) {
  const char* display = Display();
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(display, "an X server (QUIZKIT_X_DISPLAY)");
  const std::string x = display;
  TKitFixture kit;
  TRunnerProcess runner(x, kit,
                        {"-geometry", "300x200+5+5", "-title", "Zorvan", "-name", "Zorvan",
                         "-style", "fusion", "-reverse"});
  const std::string window = runner.Window();
  ASSERT_FALSE(window.empty()) << "no runner window appeared";
  std::this_thread::sleep_for(300ms);
  const std::string geometry =
      Shell("DISPLAY=" + x + " xdotool getwindowgeometry --shell " + window);
  EXPECT_NE(geometry.find("X=192\nY=144\nWIDTH=640\nHEIGHT=480"), std::string::npos) << geometry;

  const std::string properties =
      Shell("DISPLAY=" + x + " xprop -id " + window + " WM_CLASS _NET_WM_NAME WM_NAME");
  EXPECT_NE(properties.find("WM_CLASS(STRING) = \"quizrun\", \"quizrun\""), std::string::npos)
      << properties;
  EXPECT_NE(properties.find("_NET_WM_NAME(UTF8_STRING) = \"Компьютерные тесты\""),
            std::string::npos)
      << properties;
  EXPECT_EQ(properties.find("Zorvan"), std::string::npos) << properties;
}

// Asks the window to close as a window manager's close button does.
void RequestClose(const std::string& display, const std::string& window) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(connection));
  const auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(std::stoul(window));
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  // A round trip before hanging up: the server has then handled the request. A flush
  // alone lost it now and then on a loaded machine.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
}

TEST(RunnerOnX, ACloseRequestEndsTheRunnerWithStatusZero) {
  const char* display = Display();
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(display, "an X server (QUIZKIT_X_DISPLAY)");
  TKitFixture kit;
  kit.WriteBank("Question\r\n2\r\nRight\r\nWrong\r\n\r\n");
  TRunnerProcess runner(display, kit);
  const std::string window = runner.Window();
  ASSERT_FALSE(window.empty()) << "no runner window appeared";
  // The background, left of the slots, on the centred window.
  ASSERT_TRUE(runner.WaitForColour(
      kit, QPoint(192 + 5, 144 + 300),
      qRgb(TKitFixture::kBackground.R, TKitFixture::kBackground.G, TKitFixture::kBackground.B)))
      << "the runner never painted";
  RequestClose(display, window);
  EXPECT_EQ(runner.WaitForExit(), 0);
}

}  // namespace
