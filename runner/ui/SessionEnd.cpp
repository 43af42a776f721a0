// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/ui/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The one session end in force, and what the handler needs: plain values, since a
// signal handler may touch nothing else.
TSessionEnd* active = nullptr;
volatile sig_atomic_t pipeWrite = -1;
int pipeRead = -1;
struct sigaction previous[kSignalCount];
bool caught[kSignalCount] = {};

void Caught(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal that will end the loop: nothing is lost.
  if (pipeWrite >= 0) {
    const ssize_t written = write(pipeWrite, &byte, 1);
    static_cast<void>(written);
  }
  errno = saved;
}

}  // namespace

TSessionEnd::TSessionEnd(std::function<void()> record) : record_(std::move(record)) {
  static bool exitHandler = false;
  if (!exitHandler) exitHandler = std::atexit(AtExit) == 0;
  active = this;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then signals end the runner as before
  pipeRead = fds[0];
  pipeWrite = fds[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipeRead, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TSessionEnd::SignalArrived);

  struct sigaction action {};
  action.sa_handler = Caught;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume: the rest of the program never sees EINTR for this.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    caught[i] = sigaction(kSignals[i], &action, &previous[i]) == 0;
  }
}

TSessionEnd::~TSessionEnd() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (caught[i]) sigaction(kSignals[i], &previous[i], nullptr);
    caught[i] = false;
  }
  notifier_.reset();
  if (pipeWrite >= 0) close(pipeWrite);
  if (pipeRead >= 0) close(pipeRead);
  pipeWrite = -1;
  pipeRead = -1;
  if (active == this) active = nullptr;
}

void TSessionEnd::SignalArrived() {
  unsigned char byte = 0;
  while (read(pipeRead, &byte, 1) == 1) {
    if (signal_ == 0) signal_ = byte;
  }
  if (signal_ == 0) return;
  notifier_->setEnabled(false);
  if (const auto record = std::exchange(record_, nullptr)) record();
  // Every loop ends, a modal box's too, and the runner with them.
  QCoreApplication::exit(0);
}

void TSessionEnd::AtExit() {
  // Exit from inside the message loop: the window and its run are still alive.
  if (!active) return;
  if (const auto record = std::exchange(active->record_, nullptr)) record();
}

void TSessionEnd::EndAsSignalled(int signal) {
  if (signal == 0) return;
  ::signal(signal, SIG_DFL);
  raise(signal);
  // Blocked or otherwise survived: end with the shell's status for a signal.
  std::_Exit(128 + signal);
}
