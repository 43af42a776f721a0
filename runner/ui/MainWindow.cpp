// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/ui/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <string_view>

#include "kit/bank/KitBank.h"
#include "kit/screen/ScreenLayout.h"
#include "platform/BmpPicture.h"
#include "platform/FailureReport.h"
#include "platform/FileLookup.h"
#include "platform/PictureButton.h"
#include "runner/ui/KitPicture.h"

// The resources live in a static library: their initialiser must be named to be kept.
// It must stand outside any namespace.
static void InitResources() { Q_INIT_RESOURCE(quizrun); }

namespace {

// The strip for a served run's notices starts this far below the lowest slot's
// picture, and is at least this high.
constexpr int kNoticeGap = 2;
constexpr int kNoticeMinHeight = 40;

constexpr char kHandCursor[] = ":/cursors/hand.bmp";
constexpr QPoint kHandHotSpot(8, 2);
// The hand picture is a 4-bit BMP; the ground around the hand is this colour, shown
// clear (the picture is made by quizartgen).
constexpr QRgb kCursorClear = qRgb(255, 0, 255);

// The runner's own pictures are small BMPs in its resources: decoded here, without Qt's
// reader, which would first load every image format plugin.
QImage ResourcePicture(const QString& name) {
  const QByteArray bytes = QResource(name).uncompressedData();
  return DecodeBmp(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))).Image;
}

QImage FaceResource(int id) {
  return ResourcePicture(QStringLiteral(":/faces/face%1.bmp").arg(id));
}

QCursor HandCursor() {
  QImage hand =
      ResourcePicture(QString::fromLatin1(kHandCursor)).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < hand.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(hand.scanLine(y));
    for (int x = 0; x < hand.width(); ++x) {
      if (line[x] == kCursorClear) line[x] = qRgba(0, 0, 0, 0);
    }
  }
  return QCursor(QPixmap::fromImage(hand), kHandHotSpot.x(), kHandHotSpot.y());
}

}  // namespace

TMainWindow::TMainWindow(const std::filesystem::path& kitDirectory, TRandomSource* random,
                         std::unique_ptr<TQuestionSource> source)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      kit_(kitDirectory),
      source_(std::move(source)) {
  // A served run is recorded by its server, not on the pupil's machine.
  if (source_) journal_ = TRunJournal::Into({});
  InitResources();
  if (!random) {
    SeedProcessRandom(static_cast<uint32_t>(std::time(nullptr)));
    random = &ProcessRandom();
  }
  LoadPictures();
  HoverSlot = -1;
  LoadBank(*random);
  MakeButtons();
  if (source_) source_->Attach(this, NoticeArea());

  handCursor_ = HandCursor();
  setCursor(Qt::ArrowCursor);
  setMouseTracking(true);
  // The canvas covers the whole window: nothing need be filled before it is drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  installEventFilter(this);
  Pause = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
  Paint();
}

// The background sets the window's size; a picture that cannot be read throws here,
// before any window is shown, in the order the pictures are named.
void TMainWindow::LoadPictures() {
  Background = LoadKitPicture(kit_, kBackgroundFile);
  const QSize size = Background.size();
  // The palette's picture is slot 0's active one: it is read here, first of the slots.
  static_assert(std::string_view(kPaletteFile) == std::string_view(kSlotFiles[0][1]));
  SlotBitmaps[0][1] = LoadKitPicture(kit_, kPaletteFile);

  const QScreen* screen = QGuiApplication::primaryScreen();
  move(CentredOrigin(screen ? screen->geometry().size() : size, size));
  setFixedSize(size);
  setWindowTitle(QString());

  for (int k = 0; k < kSlotCount; ++k) {
    for (int v = 0; v < 2; ++v) {
      if (k == 0 && v == 1) continue;
      SlotBitmaps[k][v] = LoadKitPicture(kit_, kSlotFiles[k][v]);
    }
    SlotPos[k] = SlotCorner(k);
  }
  for (int m = 0; m < kMarkCount; ++m) {
    for (int v = 0; v < 2; ++v) MarkBitmaps[m][v] = LoadKitPicture(kit_, kMarkFiles[m][v]);
  }
}

// The bank from tests.dat, and with it the first run.
void TMainWindow::LoadBank(TRandomSource& random) {
  if (source_) {
    encoding_ = source_->Encoding();
    run_ = source_->MakeRun();
    return;
  }
  TKitBank kit = LoadKitBank(kit_, [this](std::string_view bytes) {
    if (journal_.On()) journal_.SetBank(bytes, DetectTextEncoding(bytes));
  });
  encoding_ = kit.Encoding;
  run_ = std::make_unique<TTestRun>(std::move(kit.Bank), random);
}

void TMainWindow::MakeButtons() {
  for (const TButtonPlace& place : kButtons) {
    auto* button = new TPictureButton(place.Command, FaceResource(place.Command + kUpFace),
                                      FaceResource(place.Command + kPressedFace), this);
    button->setGeometry(place.Left, kButtonTop, kButtonWidth, kButtonHeight);
    connect(button, &TPictureButton::CommandClicked, this, [this](int command) {
      if (command == CM_ABOUT) CmAbout();
      if (command == CM_RESTART) CmRestart();
      if (command == CM_EXIT) CmExit();
    });
    (place.Command == CM_ABOUT     ? AboutButton
     : place.Command == CM_RESTART ? RestartButton
                                   : ExitButton) = button;
  }
}

TMainWindow::~TMainWindow() {
  journal_.Ending(*run_);
  if (source_ && !sessionEnded_) source_->Leave(*run_);
}

void TMainWindow::SessionEnding() {
  journal_.Ending(*run_);
  // A served run stays open on its server: the pupil goes on with it after the restart.
  // A call waiting for the server gives up, so that the runner can end at once.
  sessionEnded_ = true;
  if (source_) source_->Stop();
}

QRect TMainWindow::NoticeArea() const {
  int top = 0;
  for (int k = 0; k < kSlotCount; ++k) {
    top = std::max(top, SlotPos[k].y() + SlotBitmaps[k][0].height() + kNoticeGap);
  }
  // A kit whose pictures leave no room below the last slot still gets a notice seen.
  top = std::min(top, height() - kNoticeMinHeight);
  return QRect(0, top, width(), height() - top);
}

QPoint TMainWindow::CentredOrigin(QSize screen, QSize window) {
  return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

TPictureButton* TMainWindow::Button(int command) const {
  switch (command) {
    case CM_ABOUT:
      return AboutButton;
    case CM_RESTART:
      return RestartButton;
    case CM_EXIT:
      return ExitButton;
    default:
      return nullptr;
  }
}

QString TMainWindow::BankText(std::string_view bytes) const {
  return QString::fromStdString(DecodeText(bytes, encoding_));
}

void TMainWindow::ShowCanvas(const QRect& area) {
  if (isVisible()) repaint(area);
}

void TMainWindow::SetPointer(bool hand) {
  if (hand) {
    setCursor(handCursor_);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

void TMainWindow::paintEvent(QPaintEvent* event) {
  QPainter(this).drawImage(event->rect(), canvas_, event->rect());
}

void TMainWindow::mouseMoveEvent(QMouseEvent* event) {
  TrackPointer(event->modifiers(), event->position().toPoint());
}

void TMainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  AnswerClick(event->modifiers(), event->position().toPoint(),
              static_cast<qint64>(event->timestamp()));
}

// The second press of a double click answers nothing: only single presses do.
void TMainWindow::mouseDoubleClickEvent(QMouseEvent*) {}

void TMainWindow::closeEvent(QCloseEvent* event) { event->accept(); }

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != this || discardUpTo_ < 0) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto stamp = static_cast<qint64>(static_cast<QMouseEvent*>(event)->timestamp());
      if (stamp != 0 && stamp <= discardUpTo_) return true;
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
