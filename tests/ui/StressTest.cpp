// SPDX-License-Identifier: GPL-3.0-or-later
// A pupil clicking wildly for a long time: random pointer moves, clicks of every
// button inside and outside the slots, restarts and the About box, on a bank with a
// question without answers and one with eight. After every event, once the window's
// loop is idle again, the run must still hold together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PictureButton.h"
#include "tests/ui/RunnerTestKit.h"

namespace {

constexpr int kEvents = 100000;
constexpr unsigned kEventSeed = 1251;
constexpr unsigned kRunSeed = 35;

constexpr TRgb kGreen{0, 255, 0};
constexpr TRgb kRed{255, 0, 0};
// The progress bar as the runner draws it.
constexpr int kBarLeft = 7;
constexpr int kBarTop = 460;
constexpr int kBarLength = 260;

// The runner's own random choices, from a seeded generator so a failure replays.
class TSeededRandom : public TRandomSource {
 public:
  explicit TSeededRandom(unsigned seed) : engine_(seed) {}
  int32_t Next() override { return static_cast<int32_t>(engine_() & 0x7FFFFFFF); }

 private:
  std::mt19937 engine_;
};

enum class TEvent { Move, MoveOnSlot, Click, ClickOnSlot, OtherButton, Restart, About };

const char* NameOf(TEvent event) {
  switch (event) {
    case TEvent::Move:
      return "move";
    case TEvent::MoveOnSlot:
      return "move on a slot";
    case TEvent::Click:
      return "click";
    case TEvent::ClickOnSlot:
      return "click on a slot";
    case TEvent::OtherButton:
      return "right or middle click";
    case TEvent::Restart:
      return "restart";
    case TEvent::About:
      return "About";
  }
  return "?";
}

// Mostly pointer work; restarts and the About box rarely enough (per mille) that
// many runs get to their results screen.
TEvent DrawEvent(std::mt19937& engine) {
  std::discrete_distribution<int> kind({300, 300, 100, 250, 44, 3, 3});
  return static_cast<TEvent>(kind(engine));
}

// A question without answers, one with eight, and enough ordinary ones that a run
// often gets past the first without a restart.
std::vector<int> StressAnswerCounts() {
  std::vector<int> counts = {0, 8};
  for (int i = 0; i < 38; ++i) counts.push_back(1 + i % 4);
  return counts;
}

// Anywhere over the window and a little beyond it.
QPoint AnyPoint(std::mt19937& engine, QSize window) {
  std::uniform_int_distribution<int> x(-10, window.width() + 10);
  std::uniform_int_distribution<int> y(-10, window.height() + 10);
  return QPoint(x(engine), y(engine));
}

// On one of the four slot pictures, edges and the pixel beyond them included.
QPoint SlotPoint(std::mt19937& engine) {
  const int k = std::uniform_int_distribution<int>(0, 3)(engine);
  std::uniform_int_distribution<int> x(-1, TKitFixture::kSlotWidth);
  std::uniform_int_distribution<int> y(-1, TKitFixture::kSlotHeight);
  return QPoint(kSlotLeft + x(engine), kSlotTop + kSlotStep * k + y(engine));
}

void ClickButton(QWidget& button) {
  const QPoint inside(5, 5);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, inside, button.mapToGlobal(inside), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &event);
  }
}

// Opens the About box with its button and, once it is up, closes it by a click or by
// a close request.
void OpenAndCloseAbout(TMainWindow& window, std::mt19937& engine) {
  const bool byClick = std::bernoulli_distribution(0.5)(engine);
  QTimer::singleShot(0, [byClick] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    if (byClick) {
      Press(*box, QPoint(3, 3));
    } else {
      box->close();
    }
  });
  ClickButton(*window.Button(CM_ABOUT));
}

// What the run, the pointer state and the screen must agree on; empty when they do.
std::string BrokenInvariant(const TMainWindow& window) {
  const TTestRun& run = window.Run();
  std::ostringstream broken;
  if (run.RunLength != kRunLength) broken << "RunLength " << run.RunLength << "; ";
  if (run.Finished == 0) {
    if (run.Correct + run.Errors != run.Answered) broken << "Correct + Errors != Answered; ";
    if (run.Answered < 0 || run.Answered >= run.RunLength) broken << "Answered out of range; ";
  } else if (run.Finished == 1) {
    if (run.Correct + run.Errors != run.RunLength) broken << "Correct + Errors != RunLength; ";
    if (run.Answered != run.RunLength - 1) broken << "Answered != RunLength - 1; ";
  } else {
    broken << "Finished " << run.Finished << "; ";
  }
  const int hover = window.HoverSlot;
  if (hover != -1 && (run.Finished || hover < 0 || hover >= run.ShownSlots())) {
    broken << "HoverSlot " << hover << " of " << run.ShownSlots() << " shown; ";
  }
  const std::string counter =
      std::to_string(run.Answered + 1) + "/" + std::to_string(run.RunLength);
  if (run.CounterText() != counter) broken << "counter " << run.CounterText() << "; ";
  // The bar on the screen ends where the counters say: green, then red, then nothing.
  const int green = run.ScaledToRun(run.Correct, kBarLength);
  const int red = run.ScaledToRun(run.Errors, kBarLength);
  const QImage& canvas = window.Canvas();
  if (green > 0 && PixelAt(canvas, kBarLeft + green - 1, kBarTop) != kGreen) {
    broken << "green bar short; ";
  }
  if (red > 0 && PixelAt(canvas, kBarLeft + green + red - 1, kBarTop) != kRed) {
    broken << "red bar short; ";
  }
  const TRgb after = PixelAt(canvas, kBarLeft + green + red, kBarTop);
  if (after == kGreen || after == kRed) broken << "bar too long; ";
  return broken.str();
}

TEST(Stress, RandomEventsNeverBreakARun) {
  TKitFixture kit;
  kit.WriteBank(TRunnerTestKit::BankOf(StressAnswerCounts()));
  TSeededRandom random(kRunSeed);
  TMainWindow window(kit.Dir(), &random);
  window.PauseMs = 0;
  window.Pause = [](int) {};
  window.show();
  QCoreApplication::processEvents();

  std::mt19937 engine(kEventSeed);
  int answers = 0;
  int finishedRuns = 0;
  for (int i = 0; i < kEvents; ++i) {
    const TEvent event = DrawEvent(engine);
    const TTestRun& run = window.Run();
    const int hoverBefore = window.HoverSlot;
    const int scoredBefore = run.Correct + run.Errors;
    const bool finishedBefore = run.Finished;
    const int correctSlot = run.CurrentQuestion() ? run.CorrectSlot : -1;
    const int correctBefore = run.Correct;
    switch (event) {
      case TEvent::Move:
        MoveTo(window, AnyPoint(engine, window.size()));
        break;
      case TEvent::MoveOnSlot:
        MoveTo(window, SlotPoint(engine));
        break;
      case TEvent::Click:
        Press(window, AnyPoint(engine, window.size()));
        break;
      case TEvent::ClickOnSlot:
        Press(window, SlotPoint(engine));
        break;
      case TEvent::OtherButton: {
        const bool right = std::bernoulli_distribution(0.7)(engine);
        Press(window, SlotPoint(engine), right ? Qt::RightButton : Qt::MiddleButton);
        break;
      }
      case TEvent::Restart:
        ClickButton(*window.Button(CM_RESTART));
        break;
      case TEvent::About:
        OpenAndCloseAbout(window, engine);
        break;
    }
    QCoreApplication::processEvents();

    const std::string where = "event " + std::to_string(i) + " (" + NameOf(event) + ")";
    ASSERT_EQ(BrokenInvariant(window), "") << where;
    // Only a left click with a highlight answers, exactly once, by the placement shown.
    const bool answersNow = (event == TEvent::Click || event == TEvent::ClickOnSlot) &&
                            hoverBefore != -1 && !finishedBefore;
    if (event == TEvent::Restart) {
      ASSERT_EQ(run.Correct + run.Errors, 0) << where;
    } else if (answersNow) {
      ASSERT_EQ(run.Correct + run.Errors, scoredBefore + 1) << where;
      ASSERT_EQ(run.Correct - correctBefore, hoverBefore == correctSlot ? 1 : 0) << where;
      ++answers;
      if (run.Finished) ++finishedRuns;
    } else {
      ASSERT_EQ(run.Correct + run.Errors, scoredBefore) << where;
    }
  }
  // The walk really went through runs to their end, not only around one screen.
  EXPECT_GT(answers, 1000);
  EXPECT_GT(finishedRuns, 10);
}

}  // namespace
