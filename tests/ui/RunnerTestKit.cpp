// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/RunnerTestKit.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

#include "platform/TextLayout.h"

// Builds the small worlds the window tests run in: a question bank as text, a window whose verdict
// pause does nothing, synthetic mouse events, and images to compare pixels with. A test writes a
// bank into the kit before opening a window on it, sends events, then reads the canvas. BankOf
// numbers questions and answers from 0, so {2} gives "Question 0", "2", "Answer 0", "Answer 1" and
// a blank line; a count of 0 leaves just the question and its zero.
std::string TRunnerTestKit::BankOf(const std::vector<int>& answerCounts) {
  std::string bank;
  int q = 0;
  for (const int n : answerCounts) {
    bank += "Question " + std::to_string(q++) + "\r\n" + std::to_string(n) + "\r\n";
    for (int a = 0; a < n; ++a) bank += "Answer " + std::to_string(a) + "\r\n";
    bank += "\r\n";
  }
  return bank;
}

// The window receives a pointer to this kit's Random, so the kit has to outlive the window.
std::unique_ptr<TMainWindow> TRunnerTestKit::Open() {
  auto window = std::make_unique<TMainWindow>(Kit.Dir(), &Random);
  window->Pause = [](int) {};
  return window;
}

QImage LocalCanvasOf(const TClassScreen& screen, int hoverSlot) {
  TRunnerTestKit local;
  std::string bank = (screen.Question.empty() ? std::string("?") : screen.Question) + "\n" +
                     std::to_string(screen.Answers.size()) + "\n";
  for (const std::string& answer : screen.Answers) bank += answer + "\n";
  local.Kit.WriteBank(bank + "\n");
  const auto window = local.Open();
  TTestRun& run = window->Run();
  // The counters are set directly, after opening and before Paint, so no clicks are needed to
  // reach the served state.
  run.RunLength = screen.RunLength;
  run.Finished = screen.Finished ? 1 : 0;
  // A finished run rests on its last question: with RunLength 35, Answered is 34.
  run.Answered = screen.Finished ? screen.RunLength - 1 : screen.Answered;
  run.Correct = screen.Correct;
  run.Errors = screen.Errors;
  window->HoverSlot = hoverSlot;
  window->Paint();
  return window->Canvas();
}

TRgb PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
          static_cast<uint8_t>(qBlue(p))};
}

// QRect's bottom and right are inclusive, hence <=. An empty area gives false.
bool AnyPixel(const QImage& image, const QRect& area, TRgb colour) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (PixelAt(image, x, y) == colour) return true;
    }
  }
  return false;
}

// sendEvent delivers synchronously, so the widget has handled the event on return.
void MoveTo(QWidget& widget, QPoint point) {
  QMouseEvent event(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

void Press(QWidget& widget, QPoint point, Qt::MouseButton button, qint64 timestamp) {
  QMouseEvent event(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), button, button,
                    Qt::NoModifier);
  event.setTimestamp(static_cast<quint64>(timestamp));
  QCoreApplication::sendEvent(&widget, &event);
}

QPoint SlotCentre(int k) {
  return QPoint(kSlotLeft + TKitFixture::kSlotWidth / 2,
                kSlotTop + kSlotStep * k + TKitFixture::kSlotHeight / 2);
}

QFont ScreenFont(int cell) { return FontByCellHeight("Arbat-Bold", cell); }

QImage ExpectedLines(QSize size, const std::vector<TExpectedLine>& lines) {
  QImage image(size, QImage::Format_RGB32);
  const TRgb b = TKitFixture::kBackground;
  image.fill(qRgb(b.R, b.G, b.B));
  QPainter painter(&image);
  for (const TExpectedLine& line : lines) {
    const QFont font = ScreenFont(line.Cell);
    painter.setFont(font);
    painter.setPen(line.Colour);
    painter.setClipRect(line.Clip);
    // drawText places the baseline, so the ascent is added to make Corner the top of the line.
    painter.drawText(line.Corner + QPoint(0, QFontMetrics(font).ascent()), line.Text);
  }
  return image;
}
