// SPDX-License-Identifier: GPL-3.0-or-later
// Answering with the mouse: the highlight under the pointer, the click, the verdict.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>

#include "kit/screen/ScreenLayout.h"
#include "platform/TextLayout.h"
#include "runner/ui/InputHold.h"
#include "runner/ui/MainWindow.h"

namespace {

constexpr int kVerdictHeight = 22;
constexpr QRect kVerdictBox = Box(114, 9, 313, 29);
constexpr char kRightVerdict[] = "ПРАВИЛЬНО";
constexpr char kWrongVerdict[] = "ОШИБКА";
constexpr QColor kRightColour(0, 255, 0);
constexpr QColor kWrongColour(255, 0, 0);

// The window's mouse input that a verdict pause throws away.
constexpr QEvent::Type kMouseInput[] = {QEvent::MouseMove, QEvent::MouseButtonPress,
                                        QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick};

}  // namespace

void TMainWindow::TrackPointer(Qt::KeyboardModifiers, QPoint point) {
  if (run_->Finished) return;
  int hit = -1;
  for (int k = 0; k < run_->ShownSlots(); ++k) {
    if (QRect(SlotPos[k], SlotBitmaps[k][0].size()).contains(point)) {
      hit = k;
      break;
    }
  }
  if (hit != -1) {
    if (hit == HoverSlot) return;
    if (HoverSlot != -1) DrawSlot(HoverSlot, false);
    HoverSlot = hit;
    DrawSlot(hit, true);
    SetPointer(true);
  } else if (HoverSlot != -1) {
    DrawSlot(HoverSlot, false);
    HoverSlot = -1;
    SetPointer(false);
  }
}

void TMainWindow::AnswerClick(Qt::KeyboardModifiers keys, QPoint point, qint64 timestamp) {
  // A highlight the current question does not show (left from before a restart)
  // answers nothing.
  if (HoverSlot == -1 || HoverSlot >= run_->ShownSlots() || run_->Finished) return;
  clickTimestamp_ = timestamp;
  if (source_) {
    AnswerFromSource(keys, point);
    return;
  }
  const bool correct = run_->ScoreAnswer(HoverSlot);
  journal_.Answer(*run_, HoverSlot, correct);
  FlashVerdict(correct);
  run_->AdvanceRun();
  journal_.Advanced(*run_);
  HoverSlot = -1;
  SetPointer(false);
  TrackPointer(keys, point);
  Paint();
}

void TMainWindow::AnswerFromSource(Qt::KeyboardModifiers keys, QPoint point) {
  QElapsedTimer roundTrip;
  roundTrip.start();
  {
    // Clicks made while the answer is on its way, however long the server is away,
    // never reach the question shown next.
    const TInputHold hold;
    const std::optional<bool> correct = source_->Score(*run_, HoverSlot);
    if (!correct) {
      DiscardInputUpTo(roundTrip.elapsed());
      // The source may have put another run in place (the teacher let the pupil start
      // again): the screen shows what the run now is.
      HoverSlot = -1;
      SetPointer(false);
      Paint();
      return;
    }
    // The verdict's second covers the way to the server and back. An answer that waited
    // longer (the server was away) still has its verdict seen for the whole second.
    const int pause = PauseMs;
    const auto waited = static_cast<int>(roundTrip.elapsed());
    PauseMs = waited < pause ? pause - waited : pause;
    FlashVerdict(*correct);
    PauseMs = pause;
  }
  DiscardInputUpTo(roundTrip.elapsed());
  source_->Advance(*run_);
  HoverSlot = -1;
  SetPointer(false);
  TrackPointer(keys, point);
  Paint();
}

void TMainWindow::FlashVerdict(bool correct) {
  QElapsedTimer sinceClick;
  sinceClick.start();
  QPainter painter(&canvas_);
  painter.setPen(correct ? kRightColour : kWrongColour);
  DrawText(painter, FontByCellHeight(kFace, kVerdictHeight),
           QString::fromUtf8(correct ? kRightVerdict : kWrongVerdict), kVerdictBox, kDtCenter);
  painter.end();
  ShowCanvas(kVerdictBox);

  Pause(PauseMs);
  DiscardQueuedMouseInput();
  // Input the window system has not handed over yet is recognised by its time: what
  // was made before the pause ended goes too.
  DiscardInputUpTo(sinceClick.elapsed());
}

void TMainWindow::DiscardInputUpTo(qint64 sinceClickMs) {
  if (clickTimestamp_ > 0) discardUpTo_ = std::max(discardUpTo_, clickTimestamp_ + sinceClickMs);
}

void TMainWindow::DiscardQueuedMouseInput() {
  for (const QEvent::Type type : kMouseInput) QCoreApplication::removePostedEvents(this, type);
}
