// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/class/ClassMessages.h"
#include "launcher/ClassOnNetwork.h"
#include "launcher/PupilDialog.h"
#include "platform/TextEncoding.h"

class QListView;
class QPushButton;
class TTitleListModel;
class QLabel;
class TClassConnection;
class TMistakesWatch;

// Shows a box with the error icon, the caption, the text and one OK button, and
// returns when it is closed.
using TErrorBox = std::function<void(const QString& caption, const QString& text)>;

// What the launcher window works with; main() fills it, tests choose their own.
struct TLauncherSetup {
  std::filesystem::path Directory;        // the current directory: catalogue, banks, tests.dat
  std::filesystem::path RunnerPath;       // the runner to start; empty when none was found
  std::filesystem::path ClassRunnerPath;  // the same for a run on the class server
  TErrorBox ErrorBox;                     // empty: a real message box
  TClassSearch ClassSearch;               // empty: the network searched through avahi-daemon
};

// The launcher's window: the list of tests read from the catalogue and the two
// buttons. Owns the catalogue's lists; hands a bank to the runner by copying it to
// "tests.dat" and starting the runner, and knows nothing of what the runner does. On a
// class server, the only word back is a finished run's token, for the run's mistakes.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window: no file read, no network asked, no box shown. FormCreate comes
  // next, before the window is shown.
  explicit TForm1(TLauncherSetup setup, QWidget* parent = nullptr);
  ~TForm1() override;

  // False when the catalogue could not be opened: the box has been shown and the
  // launcher is to end without showing the window.
  bool CatalogueOpened() const { return catalogueOpened_; }

  // Reads the catalogue into List and FileNames and selects the first title. A
  // catalogue that cannot be opened gets the "Ошибка" box; a read error the general
  // report, leaving the titles read before it and nothing selected.
  void FormCreate();
  // Lays the controls out for the window's present outer size and frame.
  void FormResize();
  // Runs the selected test: replaces "tests.dat" by its bank and starts the runner.
  // Every failure gets a box, and then no runner starts.
  void RunBtnClick();
  void ListDblClick();
  void ExitBtnClick();

  QListView* List;  // rows from Titles
  QPushButton* ExitBtn;
  QPushButton* RunBtn;
  TTitleListModel* Titles;       // the catalogue's titles, in List
  QLabel* ClassState = nullptr;  // over the list: the way to the class server

  // A class server's kit: whether a step toward the server is under way, and what the
  // list says meanwhile (empty once the server's tests are listed).
  bool ClassBusy() const;
  QString ClassStateText() const;
  // A class server's kit: what watches the pupil's finished runs for their mistakes.
  TMistakesWatch* ClassMistakes() const { return mistakes_; }
  std::vector<std::string> FileNames;  // bytes as in the catalogue, parallel to Titles

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The class server's tests in place of the catalogue's, and its run for the pupil, once
  // the window's loop runs. A kit that asks for the class on this network has it
  // searched for first.
  void ClassFormCreate(const std::string& setting);
  void ShowClassState();
  void ShowError(const QString& text);
  void ReportError(const QString& text);
  void ShowBox(const QString& caption, const QString& text);
  int SelectedIndex() const;
  // True for a mouse event on the list that is not to change its selection.
  bool KeepsSelection(QEvent* event) const;
  QMargins FrameMargins() const;
  void FitToFrame();
  void CentreOnScreen();

  TLauncherSetup setup_;
  TTextEncoding encoding_ = TTextEncoding::Cp1251;  // of the catalogue
  bool catalogueOpened_ = false;
  bool shown_ = false;
  bool frameFitted_ = false;
  QMargins appliedFrame_;              // the frame of the last layout
  TClassConnection* class_ = nullptr;  // set when the kit names a class server
  TPupil pupil_;                       // the last pupil, when the kit keeps a results journal

  TMistakesWatch* mistakes_ = nullptr;  // with class_: the finished runs' mistakes
  std::string joiningTitle_;            // the test of the run being joined
};
