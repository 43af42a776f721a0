// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/PrivateXServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts Xvfb in a child process and learns from a pipe which display it took, blocking until the
// server is ready or gone; Kill ends and reaps it.
TPrivateXServer::TPrivateXServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end still open, the read below would never see end of file after Xvfb
  // fails to start.
  close(fds[1]);
  // Xvfb writes its display's number and a newline once it takes connections.
  std::string number;
  char c = 0;
  while (number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty() && c == '\n') display_ = ":" + number;
}

void TPrivateXServer::Kill() {
  if (pid_ > 0 && kill(pid_, SIGTERM) == 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
