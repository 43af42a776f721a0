// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kit/bank/TestRun.h"
#include "platform/TextEncoding.h"

class QRect;
class QWidget;

// Where the runner's window takes its questions and verdicts from when they are not its
// own: the window keeps drawing its TTestRun, and the source keeps that run showing
// what it says (the question, the answers in slot order, the counters). Without a source
// the window runs its own bank by TTestRun's rules.
class TQuestionSource {
 public:
  virtual ~TQuestionSource() = default;

  // The run to show first; its texts are in Encoding().
  virtual std::unique_ptr<TTestRun> MakeRun() = 0;
  virtual TTextEncoding Encoding() const = 0;
  // The window that shows the source's notices, and its strip below the answers where
  // they go; called once, before any answer.
  virtual void Attach(QWidget* window, const QRect& noticeArea) = 0;
  // The verdict on the answer in a slot of the run's current question, or none when it
  // could not be given (the notice says why, and the run may have been brought to the
  // screen the source now holds, which the window then paints); counts it in the run.
  virtual std::optional<bool> Score(TTestRun& run, int32_t slot) = 0;
  // After the verdict: the next question, or the results, into the run.
  virtual void Advance(TTestRun& run) = 0;
  // The restart button: a new run into the run.
  virtual void Restart(TTestRun& run) = 0;
  // The runner ends.
  virtual void Leave(const TTestRun& run) = 0;
  // The session ends under the runner: a call still waiting gives up at once (Score and
  // Restart then give nothing), and the run stays where it is kept, to be taken up again.
  virtual void Stop() = 0;
};
