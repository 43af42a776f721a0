// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/PictureButton.h"
#include "tests/ui/RunnerTestKit.h"

namespace {

// Sends mouse events to the window and checks the highlight, the cursor and the score that follow.
// A move sets HoverSlot, and a left press then answers with the highlighted slot, so the tests
// move before they press. The Pause callback runs while the verdict is on the canvas, which lets a
// test look at it or post input in the meantime. A restart changes the run at once but repaints
// later, so the event loop has to run before the canvas is read.
constexpr QRect kVerdictBox(114, 9, 199, 20);
constexpr TRgb kGreen{0, 255, 0};
constexpr TRgb kRed{255, 0, 0};

TRgb SlotPixel(const TMainWindow& window, int k) {
  // One pixel inside the corner is enough, because the fixture tells passive and active pictures
  // apart by colour.
  return PixelAt(window.Canvas(), kSlotLeft + 1, kSlotTop + kSlotStep * k + 1);
}

TEST(Pointer, HoverTableRowByRow) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({3}));
  const auto window = t.Open();
  const int w = TKitFixture::kSlotWidth;
  const int h = TKitFixture::kSlotHeight;
  const QPoint slot1(kSlotLeft, kSlotTop + kSlotStep);
  // The steps run in order on one window, so each starts from the highlight the previous one left.
  // The edges are half open: X + W - 1 is still inside, X + W is not. The jump from slot 1 to slot
  // 2 has no point outside between them, so one move has to clear one slot and light the other.
  const struct {
    const char* Name;
    QPoint Point;
    int Hover;
  } steps[] = {
      {"outside every slot", {5, 5}, -1},
      {"left column and top row of slot 0", {kSlotLeft, kSlotTop}, 0},
      {"inside slot 0", {kSlotLeft + w - 1, kSlotTop + h - 1}, 0},
      {"column X + W is outside", {kSlotLeft + w, kSlotTop}, -1},
      {"row Y + H is outside", {kSlotLeft, kSlotTop + h}, -1},
      {"onto slot 1", slot1, 1},
      {"straight to slot 2", {kSlotLeft + 3, kSlotTop + 2 * kSlotStep + 3}, 2},
      {"slot 3 is not shown for three answers", {kSlotLeft + 3, kSlotTop + 3 * kSlotStep + 3}, -1},
      {"text beside a picture", {kSlotLeft + w + 30, kSlotTop + 10}, -1},
      {"back onto slot 0", {kSlotLeft + 1, kSlotTop + 1}, 0},
  };
  for (const auto& s : steps) {
    MoveTo(*window, s.Point);
    EXPECT_EQ(window->HoverSlot, s.Hover) << s.Name;
    // All shown slots are read after each step, to catch an old highlight that was not taken back.
    for (int k = 0; k < 3; ++k) {
      const TRgb expected = k == s.Hover ? TKitFixture::kActive[k] : TKitFixture::kPassive[k];
      EXPECT_EQ(SlotPixel(*window, k), expected) << s.Name << ", slot " << k;
    }
    EXPECT_EQ(window->cursor().shape(), s.Hover == -1 ? Qt::ArrowCursor : Qt::BitmapCursor)
        << s.Name;
  }
}

TEST(Pointer, MovingInsideTheHighlightedSlotRedrawsNothing) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  MoveTo(*window, SlotCentre(0));
  // Paint over the slot on the canvas: a redraw would bring the picture back.
  QImage& canvas = const_cast<QImage&>(window->Canvas());
  canvas.setPixel(kSlotLeft + 1, kSlotTop + 1, qRgb(1, 2, 3));
  MoveTo(*window, SlotCentre(0) + QPoint(1, 1));
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(PixelAt(canvas, kSlotLeft + 1, kSlotTop + 1), (TRgb{1, 2, 3}));
}

TEST(Pointer, ClicksWithoutHighlightAndOtherButtonsDoNothing) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  Press(*window, SlotCentre(0));  // no move seen yet: no highlight
  MoveTo(*window, SlotCentre(0));
  // The slot is highlighted by now, so only the choice of button can keep these presses from
  // counting.
  Press(*window, SlotCentre(0), Qt::RightButton);
  Press(*window, SlotCentre(0), Qt::MiddleButton);
  EXPECT_EQ(window->Run().Correct + window->Run().Errors, 0);
}

TEST(Pointer, WholeRunWithTheMouse) {
  TRunnerTestKit t;  // every draw is 0: question 0, correct answer in slot 0
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2, 2}));
  const auto window = t.Open();
  std::vector<TRgb> verdicts;
  window->Pause = [&](int) {
    // If neither colour is found, a default TRgb is stored, which matches no expected verdict and
    // fails the comparison below.
    verdicts.push_back(AnyPixel(window->Canvas(), kVerdictBox, kGreen) ? kGreen
                       : AnyPixel(window->Canvas(), kVerdictBox, kRed) ? kRed
                                                                       : TRgb{});
  };
  for (int i = 0; i < 35; ++i) {
    // Slot 0 holds the correct answer throughout, so this gives 17 correct answers and then 18
    // wrong ones.
    const int slot = i < 17 ? 0 : 1;
    // Leaving the slot first makes the next move enter it anew, instead of relying on the
    // highlight kept from the last question.
    MoveTo(*window, QPoint(5, 5));
    MoveTo(*window, SlotCentre(slot));
    ASSERT_EQ(window->HoverSlot, slot) << "answer " << i;
    Press(*window, SlotCentre(slot));
    // The 35th answer ends the run, so no next question follows whose counter and highlight could
    // be checked.
    if (i < 34) {
      EXPECT_EQ(window->Run().CounterText(), std::to_string(i + 2) + "/35");
      // The pointer is still on the slot: the next question highlights it at once.
      EXPECT_EQ(window->HoverSlot, slot) << "answer " << i;
    }
  }
  ASSERT_EQ(verdicts.size(), 35u);
  for (int i = 0; i < 35; ++i) EXPECT_EQ(verdicts[i], i < 17 ? kGreen : kRed) << "answer " << i;
  const TTestRun& run = window->Run();
  EXPECT_EQ(run.Finished, 1);
  EXPECT_EQ(run.Correct, 17);
  EXPECT_EQ(run.Errors, 18);
  // 17 * 100 / 35 is 48.57, cut down to 48.
  EXPECT_EQ(run.PercentCorrect(), 48);
  EXPECT_EQ(run.CounterText(), "35/35");
  EXPECT_EQ(window->HoverSlot, -1);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  // The verdict of the last answer is gone: the results screen was painted over it.
  EXPECT_FALSE(AnyPixel(window->Canvas(), kVerdictBox, kRed));

  // Nothing more is tracked or scored on the results screen.
  MoveTo(*window, SlotCentre(0));
  Press(*window, SlotCentre(0));
  EXPECT_EQ(window->HoverSlot, -1);
  EXPECT_EQ(run.Correct + run.Errors, 35);
  EXPECT_EQ(verdicts.size(), 35u);

  window->CmRestart();
  QCoreApplication::processEvents();
  // The reference taken before the restart still reads the current values, so the run is reset in
  // place and not replaced.
  EXPECT_EQ(run.Finished, 0);
  EXPECT_EQ(run.Correct + run.Errors, 0);
  EXPECT_EQ(run.CounterText(), "1/35");
  EXPECT_EQ(SlotPixel(*window, 0), TKitFixture::kPassive[0]);
}

TEST(Pointer, RestartInTheMiddleKeepsTheHighlight) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  MoveTo(*window, SlotCentre(1));
  Press(*window, SlotCentre(1));
  MoveTo(*window, SlotCentre(1) + QPoint(1, 0));
  ASSERT_EQ(window->Run().Answered, 1);
  window->CmRestart();
  EXPECT_EQ(window->Run().Answered, 0);
  // The highlight survives without a new move, because the new question has a slot 1 too.
  EXPECT_EQ(window->HoverSlot, 1);
  QCoreApplication::processEvents();  // the repaint comes when the loop is idle
  EXPECT_EQ(SlotPixel(*window, 1), TKitFixture::kActive[1]);
  EXPECT_EQ(window->cursor().shape(), Qt::BitmapCursor);
}

TEST(Pointer, RestartOntoAQuestionWithoutTheHighlightedSlotClearsIt) {
  TRunnerTestKit t;
  // The first draw is 0, so the window opens with the four-answer question, the only one that has
  // a slot 3.
  t.Kit.WriteBank(TRunnerTestKit::BankOf({4, 2}));
  const auto window = t.Open();
  MoveTo(*window, SlotCentre(3));
  ASSERT_EQ(window->HoverSlot, 3);
  t.Random.Push(1);  // the restart draws the two-answer question
  window->CmRestart();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->HoverSlot, -1);
  Press(*window, SlotCentre(3));
  // Slot 3 would be a wrong answer here, so a press that still counted would show up in Errors.
  EXPECT_EQ(window->Run().Errors, 0);
}

TEST(Pointer, InputPostedDuringThePauseIsDroppedButButtonsKeepTheirs) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  QWidget* restart = window->Button(CM_RESTART);
  int pauses = 0;
  // The events are posted from inside the pause, so they wait in the queue as real clicks made
  // during it would.
  window->Pause = [&](int ms) {
    ++pauses;
    EXPECT_EQ(ms, 1000);
    const QPoint slot = SlotCentre(0);
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
      // postEvent takes ownership of the event, so each one has to be allocated with new.
      QCoreApplication::postEvent(
          window.get(), new QMouseEvent(type, slot, window->mapToGlobal(slot), Qt::LeftButton,
                                        Qt::LeftButton, Qt::NoModifier));
    }
    const QPoint inside(5, 5);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(
          restart, new QMouseEvent(type, inside, restart->mapToGlobal(inside), Qt::LeftButton,
                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                   Qt::NoModifier));
    }
  };
  MoveTo(*window, SlotCentre(0));
  Press(*window, SlotCentre(0));
  // The answer itself is counted, but the Restart click is still queued; it takes effect only when
  // the loop runs.
  EXPECT_EQ(window->Run().Answered, 1);
  // The second round delivers what the first one may have queued.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(pauses, 1);                  // the posted click answered nothing
  EXPECT_EQ(window->Run().Answered, 0);  // the Restart click went through
  EXPECT_EQ(window->Run().Correct, 0);
}

TEST(Pointer, WindowInputStampedBeforeThePauseEndedIsDropped) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  MoveTo(*window, SlotCentre(0));
  // The last argument is the event's time stamp. The end of the pause is measured against it, so a
  // second press with the same stamp is ignored and a later one counts.
  Press(*window, SlotCentre(0), Qt::LeftButton, 100000);
  ASSERT_EQ(window->Run().Answered, 1);
  MoveTo(*window, SlotCentre(0) + QPoint(1, 1));
  // The highlight is back, so the next press can only be ignored because of its stamp.
  ASSERT_EQ(window->HoverSlot, 0);
  Press(*window, SlotCentre(0), Qt::LeftButton, 100000);  // made during the pause
  EXPECT_EQ(window->Run().Answered, 1);
  Press(*window, SlotCentre(0), Qt::LeftButton, 200000);  // made after it
  EXPECT_EQ(window->Run().Answered, 2);
}

TEST(Pointer, ExitAndCloseRequestCloseTheWindow) {
  for (const bool button : {true, false}) {
    TRunnerTestKit t;
    const auto window = t.Open();
    // A window that was not shown would be invisible anyway, and the check below would prove
    // nothing.
    window->show();
    if (button) {
      window->Button(CM_EXIT)->click();
    } else {
      window->close();
    }
    EXPECT_FALSE(window->isVisible()) << (button ? "Exit button" : "close request");
  }
}

}  // namespace

// The hand is drawn from the runner's own 4-bit picture: black outline, white fill, and a
// clear ground where the window shows through; its fingertip is the hot spot.
TEST(Pointer, HandPointerIsTheHandOnAClearGround) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  MoveTo(*window, SlotCentre(0));
  // A cursor with a standard shape has no pixmap to read, so the test stops here if it is not a
  // bitmap.
  ASSERT_EQ(window->cursor().shape(), Qt::BitmapCursor);
  // A fixed format with alpha makes the pixels comparable with qRgba values, whatever the pixmap
  // uses inside.
  const QImage hand = window->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(hand.size(), QSize(32, 32));
  EXPECT_EQ(window->cursor().hotSpot(), QPoint(8, 2));
  EXPECT_EQ(qAlpha(hand.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(hand.pixel(31, 31)), 0);
  EXPECT_EQ(hand.pixel(8, 2), qRgba(0, 0, 0, 255));        // the fingertip's outline
  EXPECT_EQ(hand.pixel(8, 3), qRgba(255, 255, 255, 255));  // and the finger below it
}
