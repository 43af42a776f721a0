// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/Form1.h"

#include <QEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "kit/catalogue/Catalogue.h"
#include "launcher/ClassConnection.h"
#include "launcher/FormLayout.h"
#include "launcher/MistakesDialog.h"
#include "launcher/MistakesWatch.h"
#include "launcher/TestHandOff.h"
#include "launcher/TitleListModel.h"
#include "platform/FileLookup.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFormCaption[] = "Компьютерные тесты";
constexpr char kFormFontFace[] = "MS Sans Serif";
constexpr int kFormFontHeight = 13;

constexpr char kListFontFace[] = "Times New Roman";
constexpr int kListFontHeight = 30;

// What the list says while it waits for the class server, over its empty rows.
constexpr int kClassStateHeight = 15;
constexpr int kClassStateMargin = 8;

constexpr char kExitCaption[] = "Выход";
constexpr char kRunCaption[] = "Запуск";

constexpr char kErrorCaption[] = "Ошибка";
constexpr char kApplicationTitle[] = "Quizmenu";
constexpr char kCannotOpenCatalogue[] = "Не удалось открыть файл TESTINFO.DAT";
constexpr char kCannotOpenBank[] = "Не удалось открыть файл %1";
constexpr char kCannotWriteTests[] = "Не удалось записать файл tests.dat";
constexpr char kCannotStartRunner[] = "Не удалось запустить программу quizrun";
constexpr char kCannotStartClassRunner[] = "Не удалось запустить программу quizrun-class";
constexpr char kNoFileName[] = "List index out of bounds (%1)";

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

}  // namespace

TForm1::TForm1(TLauncherSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      setup_(std::move(setup)) {
  setWindowTitle(QString::fromUtf8(kFormCaption));
  QFont formFont(QString::fromUtf8(kFormFontFace));
  formFont.setPixelSize(kFormFontHeight);
  setFont(formFont);

  List = new QListView(this);
  Titles = new TTitleListModel(List);
  List->setModel(Titles);
  QFont listFont(QString::fromUtf8(kListFontFace));
  listFont.setPixelSize(kListFontHeight);
  listFont.setBold(true);
  listFont.setItalic(true);
  List->setFont(listFont);
  QPalette listPalette = List->palette();
  listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Button));
  listPalette.setColor(QPalette::Text, listPalette.color(QPalette::WindowText));
  List->setPalette(listPalette);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row is one line of the same font: no need to measure each title.
  List->setUniformItemSizes(true);
  // Any double click in the list runs the selected test, on an item or not; the
  // list keeps its selection against clicks beside the titles and Ctrl.
  List->viewport()->installEventFilter(this);
  List->installEventFilter(this);

  ExitBtn = new QPushButton(QString::fromUtf8(kExitCaption), this);
  RunBtn = new QPushButton(QString::fromUtf8(kRunCaption), this);
  // Neither is the default button: Enter clicks only the button that has the focus.
  for (QPushButton* button : {ExitBtn, RunBtn}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(this);
  }
  setTabOrder(List, ExitBtn);
  setTabOrder(ExitBtn, RunBtn);
  List->setFocus();

  // The exit button is the cancel button: Esc alone, from whichever control.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, ExitBtn, &QPushButton::click);
  connect(ExitBtn, &QPushButton::clicked, this, &TForm1::ExitBtnClick);
  connect(RunBtn, &QPushButton::clicked, this, &TForm1::RunBtnClick);

  resize(kFormWidth, kFormHeight);
  FormResize();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  if (const std::string server = FindClassServer(setup_.Directory); !server.empty()) {
    ClassFormCreate(server);
    return;
  }
  const TLookup found = FindKitFile(setup_.Directory, kCatalogueName);
  const TCatalogueFile file = found.Match == TLookupMatch::None
                                  ? TCatalogueFile{TCatalogueRead::CannotOpen, {}, ENOENT}
                                  : ReadCatalogueFile(found.Path);
  if (file.Result == TCatalogueRead::CannotOpen) {
    catalogueOpened_ = false;
    ShowError(QString::fromUtf8(kCannotOpenCatalogue));
    return;
  }
  catalogueOpened_ = true;
  encoding_ = DetectTextEncoding(file.Bytes);
  TCatalogue catalogue = ReadCatalogue(file.Bytes);
  Titles->SetTitles(std::move(catalogue.Titles), encoding_);
  FileNames = std::move(catalogue.FileNames);
  if (file.Result == TCatalogueRead::ReadError) {
    ReportError(FromUtf8(std::string(kCatalogueName) + ": " + std::strerror(file.Error)));
    return;
  }
  if (Titles->rowCount() > 0) List->setCurrentIndex(Titles->index(0));
}

void TForm1::FormResize() {
  const QMargins frame = FrameMargins();
  const int border = frame.left();
  const int caption = std::max(0, frame.top() - border);
  const QSize outer = frameGeometry().size();
  const TFormLayout layout = LayOutForm(outer.width(), outer.height(), caption, border);
  List->setGeometry(layout.List.Left, layout.List.Top, layout.List.Width, layout.List.Height);
  RunBtn->setGeometry(layout.RunBtn.Left, layout.RunBtn.Top, layout.RunBtn.Width,
                      layout.RunBtn.Height);
  ExitBtn->setGeometry(layout.ExitBtn.Left, layout.ExitBtn.Top, layout.ExitBtn.Width,
                       layout.ExitBtn.Height);
  appliedFrame_ = frame;
}

void TForm1::ClassFormCreate(const std::string& setting) {
  // The launcher opens even when the server cannot be found or asked: the box says why,
  // the list says what to do, and the run button tries again.
  catalogueOpened_ = true;
  class_ = new TClassConnection(setting, setup_.ClassSearch, this);
  mistakes_ = new TMistakesWatch(this);
  ClassState = new QLabel(List->viewport());
  ClassState->setWordWrap(true);
  ClassState->setAlignment(Qt::AlignCenter);
  ClassState->setTextFormat(Qt::PlainText);
  QFont stateFont = font();
  stateFont.setPixelSize(kClassStateHeight);
  ClassState->setFont(stateFont);
  ClassState->hide();
  connect(class_, &TClassConnection::StateChanged, this, &TForm1::ShowClassState);
  connect(class_, &TClassConnection::Failed, this, &TForm1::ShowError);
  connect(class_, &TClassConnection::TestsListed, this, [this] {
    std::vector<std::string> titles;
    for (const TClassTest& test : class_->Tests()) titles.push_back(test.Title);
    Titles->SetTitles(std::move(titles), TTextEncoding::Utf8);
    if (Titles->rowCount() > 0) List->setCurrentIndex(Titles->index(0));
  });
  connect(class_, &TClassConnection::Joined, this, [this](TEnvironment environment) {
    mistakes_->Expect(&environment, joiningTitle_);
    if (setup_.ClassRunnerPath.empty() ||
        !StartProgram(setup_.ClassRunnerPath, setup_.Directory, environment)) {
      ShowError(QString::fromUtf8(kCannotStartClassRunner));
    }
  });
  // Once the teacher releases them, each finished run's mistakes in a window of their own,
  // beside the launcher.
  connect(mistakes_, &TMistakesWatch::Released, this,
          [this](const std::string& title, const TMistakesReply& reply) {
            (new TMistakesDialog(title, reply, this))->show();
          });
}

void TForm1::ShowClassState() {
  const QString& state = class_->State();
  ClassState->setText(state);
  ClassState->setGeometry(List->viewport()->rect().adjusted(
      kClassStateMargin, kClassStateMargin, -kClassStateMargin, -kClassStateMargin));
  ClassState->setVisible(!state.isEmpty());
}

bool TForm1::ClassBusy() const { return class_ && class_->Busy(); }

QString TForm1::ClassStateText() const { return class_ ? class_->State() : QString(); }

void TForm1::RunBtnClick() {
  if (class_) {
    // Without the server's tests (not found, not up yet, a code not given) the run
    // button tries again.
    if (class_->Tests().empty()) {
      class_->Connect();
    } else {
      const int selected = SelectedIndex();
      const auto& tests = class_->Tests();
      // A join under way keeps the title of its own test.
      if (!class_->Busy() && selected >= 0 && selected < static_cast<int>(tests.size())) {
        joiningTitle_ = tests[selected].Title;
      }
      class_->Join(selected, &pupil_);
    }
    return;
  }
  TRunRequest request;
  request.Directory = setup_.Directory;
  request.RunnerPath = setup_.RunnerPath;
  request.Index = SelectedIndex();
  request.FileNames = &FileNames;
  request.Encoding = encoding_;
  if (request.Index >= 0 && request.Index < static_cast<int>(FileNames.size())) {
    // The pupil, when the kit keeps a results journal; Esc there runs nothing.
    const QString title = Titles->data(Titles->index(request.Index)).toString();
    if (!AskPupilForJournal(this, setup_.Directory, title, &pupil_, &request.Environment)) {
      return;
    }
  }
  const TRunResult result = HandOffTest(request);
  switch (result.Outcome) {
    case TRunOutcome::Started:
      break;
    case TRunOutcome::NoFileName:
      ReportError(QString::fromUtf8(kNoFileName).arg(result.Index));
      break;
    case TRunOutcome::CannotOpenBank:
      ShowError(QString::fromUtf8(kCannotOpenBank).arg(FromUtf8(result.BankName)));
      break;
    case TRunOutcome::CannotWriteTests:
      ShowError(QString::fromUtf8(kCannotWriteTests));
      break;
    case TRunOutcome::CannotStartRunner:
      ShowError(QString::fromUtf8(kCannotStartRunner));
      break;
  }
}

void TForm1::ListDblClick() { RunBtnClick(); }

void TForm1::ExitBtnClick() { close(); }

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A window manager puts its frame around the window after it is shown.
  if (event->type() == QEvent::Move || event->type() == QEvent::Show) FitToFrame();
  return handled;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == List->viewport() && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // After the list has handled the click: it may select the title under it.
    QMetaObject::invokeMethod(this, &TForm1::ListDblClick, Qt::QueuedConnection);
  }
  if (watched == List->viewport() && KeepsSelection(event)) return true;
  if (watched == List && event->type() == QEvent::KeyPress) {
    // Ctrl+Space would take the selection off the current title.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) return true;
  }
  if ((watched == RunBtn || watched == ExitBtn) && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      // A held key clicks once: a dozen runners would start otherwise.
      if (!key->isAutoRepeat()) static_cast<QPushButton*>(watched)->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TForm1::KeepsSelection(QEvent* event) const {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      break;
    default:
      return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) return false;
  // A single-selection list box: a click below the titles, or Ctrl with a click on
  // the selected one, leaves the selection as it is.
  const QModelIndex index = List->indexAt(mouse->position().toPoint());
  if (!index.isValid()) return true;
  return (mouse->modifiers() & Qt::ControlModifier) && List->selectionModel()->isSelected(index);
}

void TForm1::resizeEvent(QResizeEvent*) { FormResize(); }

void TForm1::showEvent(QShowEvent*) {
  if (shown_) return;
  shown_ = true;
  CentreOnScreen();
}

void TForm1::ShowError(const QString& text) { ShowBox(QString::fromUtf8(kErrorCaption), text); }

void TForm1::ReportError(const QString& text) {
  ShowBox(QString::fromUtf8(kApplicationTitle), text);
}

void TForm1::ShowBox(const QString& caption, const QString& text) {
  if (setup_.ErrorBox) {
    setup_.ErrorBox(caption, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                  isVisible() ? this : nullptr);
  // No other launcher window takes input while the box is up.
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

int TForm1::SelectedIndex() const {
  const QModelIndexList selected = List->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

QMargins TForm1::FrameMargins() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void TForm1::FitToFrame() {
  const QMargins frame = FrameMargins();
  // The design size is the outer size: once the frame is known, the client area
  // shrinks by it, unless the user has resized the window already.
  if (!frameFitted_ && !frame.isNull()) {
    frameFitted_ = true;
    if (size() == QSize(kFormWidth, kFormHeight)) {
      resize(kFormWidth - frame.left() - frame.right(), kFormHeight - frame.top() - frame.bottom());
      CentreOnScreen();
    }
  }
  // A frame that comes or changes alters the outer size without a resize.
  if (frame != appliedFrame_) FormResize();
}

void TForm1::CentreOnScreen() {
  const QScreen* onScreen = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!onScreen) return;
  QRect outer = frameGeometry();
  outer.moveCenter(onScreen->availableGeometry().center());
  move(outer.topLeft());
}
