// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own notes stay off the terminal unless Qt's notes are asked for; a fatal one
// still gets through.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdlib>
#include <string>

#include "platform/QtMessages.h"

namespace {

// What a child that quiets Qt's messages and then logs one writes to standard error.
std::string StderrOf(const char* rules, QtMsgType type) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  // The redirected standard error, the environment and the message handling change only in the
  // child, so the cases cannot affect each other.
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    // Settled before QuietQtMessages is called, so a value inherited from the user's shell cannot
    // change the outcome.
    if (rules) {
      setenv("QT_LOGGING_RULES", rules, 1);
    } else {
      unsetenv("QT_LOGGING_RULES");
    }
    QuietQtMessages();
    std::fputs("our own line\n", stderr);
    switch (type) {
      case QtDebugMsg:
        qDebug("qt debug");
        break;
      case QtWarningMsg:
        qWarning("QIODevice::peek (QTcpSocket): device not open");
        break;
      case QtCriticalMsg:
        qCritical("qt critical");
        break;
      case QtFatalMsg:
        // This ends the process by itself, so the flush and exit below are not reached.
        qFatal("qt fatal");
        break;
      case QtInfoMsg:
        qInfo("qt info");
        break;
    }
    std::fflush(stderr);
    // Leaves without running the exit handlers and static destructors copied from the test
    // process.
    _exit(0);
  }
  // While the parent holds a writing end, the read below would never see the end of the pipe.
  close(fds[1]);
  std::string out;
  char buffer[512];
  // Read to the end before waiting, as a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(fds[0]);
  // The exit status is ignored, since the fatal case does not end normally.
  waitpid(pid, nullptr, 0);
  return out;
}

TEST(QtMessages, QtsNotesAreDroppedOurLinesAndFatalOnesKept) {
  const struct {
    const char* Name;
    // Null stands for the variable being unset.
    const char* Rules;
    QtMsgType Type;
    const char* Expected;
  } cases[] = {
      {"debug", nullptr, QtDebugMsg, "our own line\n"},
      {"info", nullptr, QtInfoMsg, "our own line\n"},
      {"warning", nullptr, QtWarningMsg, "our own line\n"},
      {"critical", nullptr, QtCriticalMsg, "our own line\n"},
      {"fatal", nullptr, QtFatalMsg, "our own line\nqt fatal\n"},
      {"asked for", "*.debug=true", QtWarningMsg,
       "our own line\nQIODevice::peek (QTcpSocket): device not open\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StderrOf(c.Rules, c.Type), c.Expected) << c.Name;
  }
}

}  // namespace
