// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>

#include "launcher/StartProgram.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Who takes the test, as last typed in this launcher.
struct TPupil {
  QString Name;
  QString Class;
};

// The most characters a name or a class may have; a longer one is refused, not cut.
constexpr int kPupilFieldLength = 100;

// The small modal box that asks a pupil for the name and the class before a test when
// the results journal is on, under the title of the test. Owns its fields; knows
// nothing of the journal. Enter confirms once a name is typed (and a class, where one is
// required) and both fit; Esc cancels.
class TPupilDialog : public QDialog {
  Q_OBJECT

 public:
  // The name starts empty, for every run: the next pupil at the machine must never
  // inherit the last one's. The class starts as last typed.
  TPupilDialog(const QString& title, const QString& lastClass, QWidget* parent = nullptr);

  // The answers, blanks around them trimmed.
  TPupil Pupil() const;

  QLabel* TitleLabel;
  QLineEdit* NameEdit;
  QLineEdit* ClassEdit;
  QLabel* TooLongLabel;  // says which field is too long; hidden while both fit
  QPushButton* OkButton;

  void accept() override;
  // A class server's run: the class must be given too, as the teacher's list sorts by it.
  void RequireClass();

 private:
  // Which field is too long, or empty when both fit.
  QString TooLong() const;
  void UpdateOk();

  bool classRequired_ = false;
};

// Asks for the pupil when the kit in directory keeps a results journal, and gives the
// environment to hand to the runner: QUIZKIT_PUPIL, QUIZKIT_CLASS and QUIZKIT_TEST
// (the title). Without a journal asks nothing and gives no variables. False when the
// pupil cancelled; last is updated when confirmed (only its class is offered again).
bool AskPupilForJournal(QWidget* parent, const std::filesystem::path& directory,
                        const QString& title, TPupil* last, TEnvironment* environment);
