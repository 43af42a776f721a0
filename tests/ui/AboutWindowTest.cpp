// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include "platform/BmpPicture.h"
#include "platform/FailureReport.h"
#include "runner/ui/AboutWindow.h"
#include "tests/ui/RunnerTestKit.h"

namespace {

TEST(AboutWindow, CentresOnTheMainWindowWithTruncatingDivision) {
  const QRect main(192, 144, 640, 480);
  const struct {
    QSize Picture;
    QPoint Origin;
  } cases[] = {
      {{200, 100}, {412, 334}},
      {{201, 101}, {411, 333}},
      {{701, 501}, {162, 134}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TAboutWindow::CentredOn(main, c.Picture), c.Origin) << c.Picture.width();
  }
}

// Opens the About box from the main window and, once it is up, hands it to act.
void WithAboutBox(TMainWindow& window, const std::function<void(QWidget* box)>& act) {
  bool acted = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    acted = true;
    act(box);
    if (box && box->isVisible()) box->close();
  });
  window.CmAbout();
  EXPECT_TRUE(acted);
}

void Send(QWidget* box, QEvent::Type type, Qt::MouseButton button) {
  const QPoint point(3, 3);
  QMouseEvent event(type, point, box->mapToGlobal(point), button, button, Qt::NoModifier);
  QApplication::sendEvent(box, &event);
}

void Key(QWidget* box, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(box, &event);
}

TEST(AboutWindow, OnlyALeftClickClosesIt) {
  TRunnerTestKit t;
  const auto window = t.Open();
  window->move(192, 144);
  window->show();
  WithAboutBox(*window, [&](QWidget* box) {
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), QRect(412, 334, 200, 100));
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->isEnabled() && QApplication::activeModalWidget() != box);
    Key(box, Qt::Key_Return);
    Key(box, Qt::Key_Enter);
    Key(box, Qt::Key_Escape);
    Send(box, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(box->isVisible());
    Send(box, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
  });
}

TEST(AboutWindow, ShowsTheAboutPictureOfTheMomentItOpens) {
  TRunnerTestKit t;
  const auto window = t.Open();
  window->move(192, 144);
  window->show();
  WithAboutBox(*window, [](QWidget* box) { EXPECT_EQ(box->size(), QSize(200, 100)); });
  t.Kit.Write("about.bmp", MakeSolidBmp8(300, 150, {1, 2, 3}));
  WithAboutBox(*window, [](QWidget* box) {
    EXPECT_EQ(box->size(), QSize(300, 150));
    EXPECT_EQ(box->grab().toImage().pixel(10, 10), qRgb(1, 2, 3));
  });
}

// The answer texts beside the four slots, one line each, as the screen is to show
// them: inSlot[k] is the answer drawn beside slot k.
QImage ExpectedAnswers(const int (&inSlot)[4]) {
  std::vector<TExpectedLine> lines;
  for (int k = 0; k < 4; ++k) {
    const int top = kSlotTop + kSlotStep * k + 2;
    lines.push_back({20,
                     QColor(0, 0, 0),
                     QStringLiteral("Answer %1").arg(inSlot[k]),
                     {90, top},
                     QRect(90, top, 500, 20)});
  }
  return ExpectedLines({640, 480}, lines);
}

bool SameAnswers(const QImage& canvas, const QImage& expected) {
  const QRect answers(70, 140, 570, 315);
  return canvas.copy(answers) == expected.copy(answers);
}

// The box uncovers the window, whose repaint places the correct answer anew: slot 0,
// the old correct slot and the new one change, the highlighted slot stays.
TEST(AboutWindow, ClosingItDealsTheAnswersAgain) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({4}));
  t.Random.Push(0);  // the question
  t.Random.Push(1);  // the correct slot of the first paint
  t.Random.Push(3);  // ... and of the paint after the box
  const auto window = t.Open();
  window->show();
  MoveTo(*window, SlotCentre(2));
  ASSERT_EQ(window->Run().CorrectSlot, 1);
  EXPECT_TRUE(SameAnswers(window->Canvas(), ExpectedAnswers({1, 0, 2, 3})));

  WithAboutBox(*window, [](QWidget*) {});
  QCoreApplication::processEvents();
  EXPECT_EQ(window->Run().CorrectSlot, 3);
  EXPECT_TRUE(SameAnswers(window->Canvas(), ExpectedAnswers({3, 1, 2, 0})));
  EXPECT_EQ(window->HoverSlot, 2);
  EXPECT_EQ(PixelAt(window->Canvas(), kSlotLeft + 1, kSlotTop + 2 * kSlotStep + 1),
            TKitFixture::kActive[2]);
}

TEST(AboutWindow, ABrokenPictureEndsTheRunnerWithItsFailure) {
  const struct {
    const char* Name;
    std::string Bytes;
    unsigned Failure;
  } cases[] = {
      {"missing", "", kFailureNotBmp},
      {"24-bit", MakeBmp24(20, 20, {1, 2, 3}), kFailureNoColorTable},
      {"1 KB of RLE declaring 8192 x 8192", MakeRleBmp8(8192, 8192, {1, 2, 3}), kFailureNotBmp},
      {"8193 x 100", MakeRleBmp8(8193, 100, {1, 2, 3}), kFailureNotBmp},
  };
  for (const auto& c : cases) {
    TRunnerTestKit t;
    if (c.Bytes.empty()) {
      t.Kit.Remove("about.bmp");
    } else {
      t.Kit.Write("about.bmp", c.Bytes);
    }
    const auto window = t.Open();
    window->show();
    std::vector<unsigned> reported;
    bool shownDuringReport = false;
    SetFailureReporter([&](unsigned n) {
      reported.push_back(n);
      // The window stays on screen behind the report.
      shownDuringReport = window->isVisible();
    });
    // The command runs inside the message loop, whose status is the runner's.
    QTimer::singleShot(0, window.get(), [&] { window->CmAbout(); });
    const int status = QApplication::exec();
    SetFailureReporter({});
    EXPECT_EQ(reported, std::vector<unsigned>{c.Failure}) << c.Name;
    EXPECT_TRUE(shownDuringReport) << c.Name;
    EXPECT_FALSE(window->isVisible()) << c.Name;
    EXPECT_EQ(status, -1) << c.Name;
  }
}

}  // namespace
