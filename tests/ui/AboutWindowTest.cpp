#include "runner/ui/AboutWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "platform/BmpPicture.h"
#include "platform/FailureReport.h"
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
    SetFailureReporter([&](unsigned n) { reported.push_back(n); });
    window->CmAbout();
    SetFailureReporter({});
    EXPECT_EQ(reported, std::vector<unsigned>{c.Failure}) << c.Name;
    EXPECT_FALSE(window->isVisible()) << c.Name;
  }
}

}  // namespace
