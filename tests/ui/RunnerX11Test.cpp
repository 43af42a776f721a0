// The runner in a real window on an X server: a click with synthetic X input, the
// verdict seen on the screen within its second, then the Exit button.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/KitFixture.h"

namespace {

using namespace std::chrono_literals;

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

QImage Screenshot(const std::string& display, const std::string& file) {
  Shell("DISPLAY=" + display + " import -window root " + file + " 2>/dev/null");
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
  if (!display || !*display) GTEST_SKIP() << "no X server: QUIZKIT_X_DISPLAY is not set";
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
  const std::string windowId = Shell("DISPLAY=" + x + " timeout 20 xdotool search --sync --onlyvisible --pid " +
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

}  // namespace
