// The runner's two screens, drawn on the canvas in the order they are described:
// background, counter, progress bar, then the question or the results. The first screen
// goes straight on the window where it can; the canvas is made when it is needed.
#include <QPaintEngine>
#include <QPainter>

#include "platform/BmpPicture.h"
#include "platform/TextLayout.h"
#include "runner/ui/MainWindow.h"
#include "kit/screen/ScreenLayout.h"
#include "kit/screen/ScreenTable.h"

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

// The face at one of the screens' heights, looked up once per height.
template <int Height>
const TScreenFont& ScreenFont() {
  static const TScreenFont font = FontByCellHeight(QString::fromUtf8(kFace), Height);
  return font;
}

}  // namespace

void TMainWindow::Paint() {
  PaintFirstScreen();
  DrawScreen();
  ShowCanvas(canvas_.rect());
}

void TMainWindow::PaintFirstScreen() {
  if (painted_) return;
  painted_ = true;
  // The first screen is drawn on the decoded background itself rather than on a copy
  // of it: the window is painted a full-window copy sooner. The background is decoded
  // again when the next screen needs it; a test that ends on its first screen never
  // needs it. Its file stays for that.
  RestoreBackground(true);
  if (Background.size() == size() && Background.format() == QImage::Format_RGB32) {
    canvas_ = std::move(Background);
    Background = QImage();
    DrawScreen(true);
  } else {
    canvas_ = QImage(size(), QImage::Format_RGB32);
    DrawScreen();
  }
  keepPlacement_ = false;
}

bool TMainWindow::PaintFirstScreenOnWindow(QPainter& painter, const QRegion& region) {
  if (!Background.isNull() || backgroundBytes_.empty() || region != QRegion(rect())) {
    return false;
  }
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image || !painter.deviceTransform().isIdentity()) {
    return false;
  }
  auto& window = *static_cast<QImage*>(device);
  if (window.devicePixelRatio() != 1.0 ||
      !DecodeBmpInto(backgroundBytes_, window, {kKitPictureMaxPixels, kKitPictureMaxSide})) {
    return false;
  }
  DrawScreenOn(painter);
  keepPlacement_ = true;
  return true;
}

void TMainWindow::DrawScreen(bool onBackground) {
  QPainter painter(&canvas_);
  if (!onBackground) {
    RestoreBackground();
    painter.drawImage(0, 0, Background);
  }
  DrawScreenOn(painter);
}

void TMainWindow::DrawScreenOn(QPainter& painter) {
  painter.setPen(kBlue);
  DrawText(painter, ScreenFont<kCounterHeight>(), QString::fromStdString(run_->CounterText()),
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

void TMainWindow::PaintQuestion(QPainter& painter) {
  if (!keepPlacement_) run_->PlaceCorrectAnswer();
  const int shown = run_->ShownSlots();
  // A restart may bring a question with fewer slots than the one highlighted.
  if (HoverSlot >= shown) {
    HoverSlot = -1;
    SetPointer(false);
  }
  for (int k = 0; k < shown; ++k) {
    const QImage& picture = SlotBitmaps[k][k == HoverSlot ? 1 : 0];
    painter.drawImage(SlotPos[k], picture, QRect(QPoint(0, 0), SlotBitmaps[k][0].size()));
  }

  const TQuestion& question = *run_->CurrentQuestion();
  painter.setPen(kBlack);
  DrawText(painter, ScreenFont<kQuestionHeight>(), BankText(question.Text()), kQuestionBox,
           kDtWordBreak);

  const TScreenFont& answerFont = ScreenFont<kAnswerHeight>();
  for (int k = 0; k < shown; ++k) {
    const QString answer = BankText(question.Answer(run_->AnswerInSlot(k)));
    const QSize picture = SlotBitmaps[k][0].size();
    const int left = SlotPos[k].x() + picture.width() + kAnswerGap;
    const int bandTop = SlotPos[k].y() - kBandAbove;
    const int bandHeight = picture.height() + kBandAbove;
    // Measured and drawn from one layout.
    const TTextBlock block = LayOutText(answer, kAnswerWidth, answerFont, kDtWordBreak);
    const int top = bandTop + (bandHeight - block.Height) / 2;
    DrawTextBlock(painter, answerFont, block, QRect(left, top, kAnswerWidth, block.Height),
                  kDtWordBreak);
  }
}

void TMainWindow::PaintNoQuestions(QPainter& painter) {
  painter.setPen(kBlack);
  DrawText(painter, ScreenFont<kQuestionHeight>(), QString::fromUtf8(kNoQuestions), kQuestionBox,
           kDtWordBreak);
}

void TMainWindow::PaintResults(QPainter& painter) {
  if (HoverSlot != -1) {
    HoverSlot = -1;
    SetPointer(false);
  }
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
    DrawText(painter, ScreenFont<kResultHeight>(), QString::fromUtf8(lines[m]).arg(figures[m]),
             kResultBoxes[m], kResultFlags);
  }
}

void TMainWindow::DrawSlot(int slot, bool active) {
  PaintFirstScreen();
  const QSize size = SlotBitmaps[slot][0].size();
  const QRect area(SlotPos[slot], size);
  QPainter painter(&canvas_);
  painter.drawImage(area.topLeft(), SlotBitmaps[slot][active ? 1 : 0], QRect(QPoint(0, 0), size));
  painter.end();
  ShowCanvas(area);
}

void TMainWindow::DrawProgressBar() {
  PaintFirstScreen();
  QPainter painter(&canvas_);
  PaintProgressBar(painter);
}

void TMainWindow::PaintProgressBar(QPainter& painter) {
  const int green = run_->ScaledToRun(run_->Correct, kBarLength);
  const int red = run_->ScaledToRun(run_->Errors, kBarLength);
  painter.fillRect(kBarLeft, kBarTop, green, kBarHeight, kGreen);
  painter.fillRect(kBarLeft + green, kBarTop, red, kBarHeight, kRed);
}
