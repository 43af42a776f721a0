// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassRoutes.h"
#include "runner/ui/QuestionSource.h"

class QLabel;

// Wait this long for the server before the pupil is told that it is away.
constexpr int kAwayNoticeMs = 3000;

// The questions of a run on the class server: each screen comes from the server, each
// answer is graded there. An answer the server has not confirmed is kept and sent again,
// under the same answer id, until it is, so it is never lost or counted twice; after
// kAwayNoticeMs the window says the server is away. While a question is on screen the
// server is told every AliveMs that the pupil's machine is still there, without waiting
// for its reply; a sign that fails is not told (the next answer shows an outage). The
// pictures stay the pupil's kit's: they are the kit's look, hold nothing of the answers,
// and are already on every machine.
class TClassQuestions : public TQuestionSource {
 public:
  // run: the key the run's secret is kept under (RunSecrets.h); empty keeps none.
  TClassQuestions(std::string address, std::string token, std::string run = {});

  // Fetches the run's screen; false with the message for the pupil when it cannot.
  bool Start(QString* failure);

  std::unique_ptr<TTestRun> MakeRun() override;
  TTextEncoding Encoding() const override { return TTextEncoding::Utf8; }
  void Attach(QWidget* window, const QRect& noticeArea) override;
  std::optional<bool> Score(TTestRun& run, int32_t slot) override;
  void Advance(TTestRun& run) override;
  void Restart(TTestRun& run) override;
  void Leave(const TTestRun& run) override;
  void Stop() override;

  // Where the launcher wants the token of a finished run once the runner leaves it;
  // empty: nowhere.
  std::filesystem::path FinishedFile;

  // Tests shorten the waits.
  int RetryMs = 300;
  int CallTimeoutMs = 900;
  int AliveMs = kAliveEveryMs;  // read when the window is attached

  // The signs of life the server has taken so far.
  int AliveTaken() const { return aliveTaken_; }

 private:
  // Calls the server until it answers; nothing when it refuses, its certificate changed or
  // the runner is ending.
  std::optional<std::string> CallUntilAnswered(const char* path, const std::string& json);
  void Show(TTestRun& run, const TClassScreen& screen);
  void Notice(const QString& text);
  // Signs of life go while the window is attached, the runner is not ending and a
  // question is on screen.
  void KeepAlive();
  void SayAlive();

  TClassClient client_;
  std::string token_;
  std::string run_;
  TClassScreen screen_;
  TClassScreen next_;
  QLabel* notice_ = nullptr;
  bool stopped_ = false;               // the runner is ending: no call waits any more
  TRefusal refusal_ = TRefusal::None;  // why the last call was refused
  // After client_: a sign on its way is dropped with the timer, before the client goes.
  QTimer alive_;
  bool aliveSent_ = false;  // a sign is on its way: the next waits for it
  int aliveTaken_ = 0;
};
