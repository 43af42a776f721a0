#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>

#include "launcher/StartProgram.h"

class QLineEdit;
class QPushButton;

// Who takes the test, as last typed in this launcher.
struct TPupil {
  QString Name;
  QString Class;
};

// The most characters a name or a class keeps.
constexpr int kPupilFieldLength = 100;

// The small modal box that asks a pupil for the name and the class before a test when
// the results journal is on. Owns its two fields; knows nothing of the journal.
// Enter confirms once a name is typed; Esc cancels.
class TPupilDialog : public QDialog {
  Q_OBJECT

 public:
  // The fields start with the pupil's last answers.
  TPupilDialog(const TPupil& last, QWidget* parent = nullptr);

  // The answers, blanks around them trimmed.
  TPupil Pupil() const;

  QLineEdit* NameEdit;
  QLineEdit* ClassEdit;
  QPushButton* OkButton;

 private:
  void UpdateOk();
};

// Asks for the pupil when the kit in directory keeps a results journal, and gives the
// environment to hand to the runner: QUIZKIT_PUPIL, QUIZKIT_CLASS and QUIZKIT_TEST
// (the title). Without a journal asks nothing and gives no variables. False when the
// pupil cancelled; last is updated when confirmed.
bool AskPupilForJournal(QWidget* parent, const std::filesystem::path& directory,
                        const QString& title, TPupil* last, TEnvironment* environment);
