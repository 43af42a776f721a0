// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// Sees the runner's session end under it and has the run recorded first. A logout, a
// shutdown or Ctrl+C sends SIGTERM, SIGHUP or SIGINT: the handler only writes the
// signal's number into a pipe, and the message loop, reading it, calls Record and ends
// every loop of the application. A lost connection to the window system makes Qt end
// the process with exit(): Record runs from the exit handlers then, before anything is
// torn down. SIGKILL cannot be caught. Owns the handlers and the pipe; one at a time.
class TSessionEnd : public QObject {
  Q_OBJECT

 public:
  // Catches the three signals, but for any ignored when the runner started (nohup),
  // until destroyed; the application must exist.
  explicit TSessionEnd(std::function<void()> record);
  ~TSessionEnd() override;
  TSessionEnd(const TSessionEnd&) = delete;
  TSessionEnd& operator=(const TSessionEnd&) = delete;

  // The signal that ended the session, or 0.
  int Signal() const { return signal_; }

  // Ends the process as the signal would have, so that its parent learns how the
  // runner ended. Returns only for 0.
  static void EndAsSignalled(int signal);

 private:
  void SignalArrived();
  static void AtExit();

  std::function<void()> record_;
  std::unique_ptr<QSocketNotifier> notifier_;
  int signal_ = 0;
};
