// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's two screens, drawn on the canvas in the order they are described:
// background, counter, progress bar, then the question or the results.
#include <QPainter>

#include "kit/screen/ScreenLayout.h"
#include "kit/screen/ScreenTable.h"
#include "platform/TextLayout.h"
#include "runner/ui/MainWindow.h"

namespace {

constexpr QColor kBlack(0, 0, 0);
constexpr QColor kBlue(0, 0, 255);
constexpr QColor kGreen(0, 255, 0);
constexpr QColor kRed(255, 0, 0);

// The counter "answered + 1/run length".
constexpr QRect kCounterBox = Box(10, 6, 97, 32);
constexpr int kCounterHeight = 26;
constexpr unsigned kCounterFlags = kDtSingleLine | kDtCenter;

// The progress bar: green for correct answers, then red for errors.
constexpr int kBarLeft = 7;
constexpr int kBarTop = 460;
constexpr int kBarLength = 260;
constexpr int kBarHeight = 12;

// The question screen: its boxes and fonts are in ScreenLayout.h.
constexpr char kNoQuestions[] = "Вопросы не найдены: файл tests.dat отсутствует или пуст.";

// The results screen: a mark and a line for correct answers, errors, percentage.
constexpr QRect kResultBoxes[] = {Box(90, 100, 630, 150), Box(90, 180, 630, 230),
                                  Box(90, 260, 630, 310)};
constexpr int kResultHeight = 32;
constexpr unsigned kResultFlags = kDtSingleLine | kDtVCenter;
constexpr char kCorrectLine[] = "Правильных ответов: %1";
constexpr char kErrorsLine[] = "Ошибок: %1";
constexpr char kPercentLine[] = "Процент правильных ответов: %1";

// The face at one of the screens' heights.
QFont ScreenFont(int height) { return FontByCellHeight(QString::fromUtf8(kFace), height); }

}  // namespace

void TMainWindow::Paint() {
  PrepareScreen();
  DrawScreen();
  ShowCanvas(canvas_.rect());
}

void TMainWindow::PrepareScreen() {
  bool keepHighlight = true;
  if (run_->Finished) {
    keepHighlight = false;
  } else if (run_->CurrentQuestion()) {
    run_->PlaceCorrectAnswer();
    // A restart may bring a question with fewer slots than the one highlighted.
    keepHighlight = HoverSlot < run_->ShownSlots();
  }
  if (!keepHighlight && HoverSlot != -1) {
    HoverSlot = -1;
    SetPointer(false);
  }
}

void TMainWindow::DrawScreen() {
  // The canvas starts as the background in the screen's format: converted straight into
  // it, with no second copy of a whole screen to fill first.
  canvas_ = Background.convertToFormat(QImage::Format_RGB32);
  QPainter painter(&canvas_);
  painter.setPen(kBlue);
  DrawText(painter, ScreenFont(kCounterHeight), QString::fromStdString(run_->CounterText()),
           kCounterBox, kCounterFlags);
  PaintProgressBar(painter);
  if (run_->Finished) {
    PaintResults(painter);
  } else if (!run_->CurrentQuestion()) {
    PaintNoQuestions(painter);
  } else {
    PaintQuestion(painter);
  }
}

void TMainWindow::PaintQuestion(QPainter& painter) const {
  const int shown = run_->ShownSlots();
  for (int k = 0; k < shown; ++k) {
    const QImage& picture = SlotBitmaps[k][k == HoverSlot ? 1 : 0];
    painter.drawImage(SlotPos[k], picture, QRect(QPoint(0, 0), SlotBitmaps[k][0].size()));
  }

  const TQuestion& question = *run_->CurrentQuestion();
  painter.setPen(kBlack);
  DrawText(painter, ScreenFont(kQuestionHeight), BankText(question.Text()), kQuestionBox,
           kDtWordBreak);

  const QFont answerFont = ScreenFont(kAnswerHeight);
  for (int k = 0; k < shown; ++k) {
    const QString answer = BankText(question.Answer(run_->AnswerInSlot(k)));
    const QRect band = AnswerBand(SlotPos[k], SlotBitmaps[k][0].size());
    // Measured and drawn from one layout.
    const TTextBlock block = LayOutText(answer, band.width(), answerFont, kDtWordBreak);
    DrawTextBlock(painter, answerFont, block, AnswerBox(band, block.Height), kDtWordBreak);
  }
}

void TMainWindow::PaintNoQuestions(QPainter& painter) const {
  painter.setPen(kBlack);
  DrawText(painter, ScreenFont(kQuestionHeight), QString::fromUtf8(kNoQuestions), kQuestionBox,
           kDtWordBreak);
}

void TMainWindow::PaintResults(QPainter& painter) const {
  for (int m = 0; m < 3; ++m) {
    // The mask clears where the mark goes and keeps the background elsewhere; the
    // image then adds its colours there.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(kMarkLeft, kMarkTops[m], MarkBitmaps[m][1]);
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(kMarkLeft, kMarkTops[m], MarkBitmaps[m][0]);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  painter.setPen(kBlack);
  const int figures[] = {run_->Correct, run_->Errors, run_->PercentCorrect()};
  const char* const lines[] = {kCorrectLine, kErrorsLine, kPercentLine};
  for (int m = 0; m < 3; ++m) {
    DrawText(painter, ScreenFont(kResultHeight), QString::fromUtf8(lines[m]).arg(figures[m]),
             kResultBoxes[m], kResultFlags);
  }
}

void TMainWindow::DrawSlot(int slot, bool active) {
  const QSize size = SlotBitmaps[slot][0].size();
  const QRect area(SlotPos[slot], size);
  QPainter painter(&canvas_);
  painter.drawImage(area.topLeft(), SlotBitmaps[slot][active ? 1 : 0], QRect(QPoint(0, 0), size));
  painter.end();
  ShowCanvas(area);
}

void TMainWindow::DrawProgressBar() {
  QPainter painter(&canvas_);
  PaintProgressBar(painter);
}

void TMainWindow::PaintProgressBar(QPainter& painter) const {
  const int green = run_->ScaledToRun(run_->Correct, kBarLength);
  const int red = run_->ScaledToRun(run_->Errors, kBarLength);
  painter.fillRect(kBarLeft, kBarTop, green, kBarHeight, kGreen);
  painter.fillRect(kBarLeft + green, kBarTop, red, kBarHeight, kRed);
}
