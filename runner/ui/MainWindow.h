// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "kit/bank/TestRun.h"
#include "kit/journal/RunJournal.h"
#include "kit/screen/ScreenTable.h"
#include "platform/TextEncoding.h"
#include "runner/ui/QuestionSource.h"

class TPictureButton;

// How long a verdict stays.
constexpr int kVerdictPauseMs = 1000;

// The runner's window and the owner of all runner state: the pictures, the three
// buttons, the pointer state and the test run with its bank. Everything is drawn on
// one canvas the size of the window; the window's paint shows a copy of it and changes
// nothing. Knows the screens and the mouse; the rules of a run belong to TTestRun.
class TMainWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the whole runner from the files of a kit directory (the current one in the
  // program): pictures, bank, buttons, first question, and draws the first screen. A
  // picture that cannot be read throws TPlatformFailure with its number, before any
  // window is shown. With a source, the questions and verdicts are the source's (a class
  // server's), the kit giving only the pictures.
  explicit TMainWindow(const std::filesystem::path& kitDirectory = ".",
                       TRandomSource* random = nullptr,
                       std::unique_ptr<TQuestionSource> source = nullptr);
  ~TMainWindow() override;

  // Shows the whole screen anew for the current state. A question screen first has its
  // answers dealt again (its correct answer placed in a fresh slot), and a highlight its
  // question has no slot for is let go; the results screen lets any highlight go. Then
  // the canvas is drawn and shown.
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
  // The session ends under the runner (a signal, the window system gone): the run so
  // far goes into the journal now, as closing the window would write it.
  void SessionEnding();

  // The top-left corner of a window of this size centred on a screen of that size,
  // dividing with truncation toward zero.
  static QPoint CentredOrigin(QSize screen, QSize window);

  const QImage& Canvas() const { return canvas_; }
  const TTestRun& Run() const { return *run_; }
  TTestRun& Run() { return *run_; }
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
  // What a whole new screen changes before it is drawn: see Paint.
  void PrepareScreen();
  // Draws the whole screen for the current state on the canvas; changes no state.
  void DrawScreen();
  void PaintProgressBar(QPainter& painter) const;
  void PaintQuestion(QPainter& painter) const;
  void PaintResults(QPainter& painter) const;
  void PaintNoQuestions(QPainter& painter) const;
  QString BankText(std::string_view bytes) const;
  void ShowCanvas(const QRect& area);
  // Where a source's notices go: below every slot's picture, to the window's bottom.
  QRect NoticeArea() const;
  void SetPointer(bool hand);
  // AnswerClick for a served run: the verdict is the source's.
  void AnswerFromSource(Qt::KeyboardModifiers keys, QPoint point);
  void DiscardQueuedMouseInput();
  // The window's mouse input made up to this long after the click being answered is
  // thrown away when the window system hands it over.
  void DiscardInputUpTo(qint64 sinceClickMs);

  std::filesystem::path kit_;
  TRunJournal journal_{kit_};  // off unless the kit keeps a results journal
  QImage Background;
  QImage SlotBitmaps[kSlotCount][2];
  QImage MarkBitmaps[kMarkCount][2];
  std::unique_ptr<TQuestionSource> source_;  // null: the window's own bank
  bool sessionEnded_ = false;                // the session ended under the runner
  std::unique_ptr<TTestRun> run_;
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
  TPictureButton* AboutButton = nullptr;
  TPictureButton* ExitButton = nullptr;
  TPictureButton* RestartButton = nullptr;
  QImage canvas_;
  QCursor handCursor_;
  // The window-system time of the click being answered, and the time up to which the
  // window's mouse input was made during its verdict pause and is thrown away.
  qint64 clickTimestamp_ = 0;
  qint64 discardUpTo_ = -1;
};
