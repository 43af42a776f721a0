#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/TextEncoding.h"
#include "kit/bank/TestRun.h"
#include "kit/journal/RunJournal.h"
#include "kit/screen/ScreenTable.h"

class TPictureButton;

// How long a verdict stays.
constexpr int kVerdictPauseMs = 1000;

// The runner's window and the owner of all runner state: the pictures, the three
// buttons, the pointer state and the test run with its bank. Everything is drawn on
// one canvas the size of the window; the screen only ever shows a copy of it. Knows
// the screens and the mouse; the rules of a run belong to TTestRun.
class TMainWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the whole runner from the files of a kit directory (the current one in the
  // program): pictures, bank, buttons, first question. A picture that cannot be read
  // throws TPlatformFailure with its number, before any window is shown. The first
  // screen is drawn when it is first needed (the window's first paint, or a look at the
  // canvas or the run), so that the window is shown without waiting for its fonts.
  explicit TMainWindow(const std::filesystem::path& kitDirectory = ".",
                       TRandomSource* random = nullptr);
  ~TMainWindow() override;

  // Draws the whole canvas for the current state and shows it.
  void Paint();
  // Draws one slot picture, active or passive, and shows its area at once.
  void DrawSlot(int slot, bool active);
  void DrawProgressBar();

  void TrackPointer(Qt::KeyboardModifiers keys, QPoint point);
  // A left click; timestamp is the window system's time of the click, 0 when unknown.
  void AnswerClick(Qt::KeyboardModifiers keys, QPoint point, qint64 timestamp = 0);
  void FlashVerdict(bool correct);

  void CmAbout();
  void CmRestart();
  void CmExit();

  // The top-left corner of a window of this size centred on a screen of that size,
  // dividing with truncation toward zero.
  static QPoint CentredOrigin(QSize screen, QSize window);

  const QImage& Canvas() const {
    const_cast<TMainWindow*>(this)->PaintFirstScreen();
    return canvas_;
  }
  const TTestRun& Run() const {
    const_cast<TMainWindow*>(this)->PaintFirstScreen();
    return *run_;
  }
  TTestRun& Run() {
    PaintFirstScreen();
    return *run_;
  }
  TPictureButton* Button(int command) const;

  int HoverSlot = -1;
  QPoint SlotPos[kSlotCount];
  // How long the verdict stays; tests shorten it, the program never does.
  int PauseMs = kVerdictPauseMs;
  // Sleeps through the verdict; tests replace it to act during the pause.
  std::function<void(int ms)> Pause;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadPictures();
  void LoadBank(TRandomSource& random);
  void MakeButtons();
  // Draws the first screen on the canvas unless it has been drawn there: whatever comes
  // first sees it, as if it had been drawn with the window. When the window showed it
  // first, the canvas shows it as the window did.
  void PaintFirstScreen();
  // Draws the first screen straight on the window's own picture, as the whole window is
  // first painted through the painter, when that picture is a plain one and the
  // background is still undecoded; false when it is not drawn so.
  bool PaintFirstScreenOnWindow(QPainter& painter, const QRegion& region);
  // onBackground: the canvas already shows the background.
  void DrawScreen(bool onBackground = false);
  // Everything over the background, drawn through the painter.
  void DrawScreenOn(QPainter& painter);
  void PaintProgressBar(QPainter& painter);
  // Decodes the background again from its file's bytes, unless it is there; the bytes
  // are let go unless keepFile.
  void RestoreBackground(bool keepFile = false);
  void PaintQuestion(QPainter& painter);
  void PaintResults(QPainter& painter);
  void PaintNoQuestions(QPainter& painter);
  QString BankText(std::string_view bytes) const;
  void ShowCanvas(const QRect& area);
  void SetPointer(bool hand);
  void DiscardQueuedMouseInput();

  std::filesystem::path kit_;
  TRunJournal journal_{kit_};  // off unless the kit keeps a results journal
  QImage Background;
  // The background's file, kept until the background has been decoded again: the first
  // screen is drawn on the first decoded background itself, or straight on the window.
  std::string backgroundBytes_;
  QImage SlotBitmaps[kSlotCount][2];
  QImage MarkBitmaps[kMarkCount][2];
  std::unique_ptr<TTestRun> run_;
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
  TPictureButton* AboutButton = nullptr;
  TPictureButton* ExitButton = nullptr;
  TPictureButton* RestartButton = nullptr;
  QImage canvas_;
  bool painted_ = false;  // the first screen has been drawn on the canvas
  // The first screen went straight on the window: the canvas then shows it as it was
  // placed there, without placing the answers again.
  bool keepPlacement_ = false;
  QCursor handCursor_;
  // The window-system time of the click being answered, and the time up to which the
  // window's mouse input was made during its verdict pause and is thrown away.
  qint64 clickTimestamp_ = 0;
  qint64 discardUpTo_ = -1;
};
