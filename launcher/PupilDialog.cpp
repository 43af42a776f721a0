// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/PupilDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "kit/journal/JournalDirectory.h"
#include "kit/journal/RunJournal.h"

namespace {

constexpr char kCaption[] = "Ученик";
constexpr char kTitleText[] = "Тест: «%1»";
constexpr char kNameLabel[] = "Фамилия и имя";
constexpr char kClassLabel[] = "Класс";
constexpr char kNameTooLong[] = "Фамилия и имя длиннее %1 знаков: сократите их.";
constexpr char kClassTooLong[] = "Класс длиннее %1 знаков: сократите его.";
constexpr char kOkCaption[] = "Начать тест";
constexpr char kCancelCaption[] = "Отмена";
constexpr int kFieldWidth = 280;
constexpr char kWarningStyle[] = "color: #b00000;";

// The checks and Pupil() both read the fields through here, so what is measured is what is handed
// over: a name of blanks alone counts as empty, and blanks at the ends never push a text over the
// limit.
QString Field(const QLineEdit* edit) { return edit->text().trimmed(); }

// Letters as a reader counts them, not UTF-16 units.
bool Fits(const QString& text) { return text.toUcs4().size() <= kPupilFieldLength; }

}  // namespace

TPupilDialog::TPupilDialog(const QString& title, const QString& lastClass, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setModal(true);
  // The title is the catalogue's text: shown as it is, never as markup.
  TitleLabel = new QLabel(QString::fromUtf8(kTitleText).arg(title), this);
  TitleLabel->setTextFormat(Qt::PlainText);
  TitleLabel->setWordWrap(true);
  NameEdit = new QLineEdit(this);
  // Filled before the signals are connected, so this text triggers no UpdateOk; the call ending
  // the constructor covers it.
  ClassEdit = new QLineEdit(lastClass, this);
  for (QLineEdit* edit : {NameEdit, ClassEdit}) edit->setMinimumWidth(kFieldWidth);
  TooLongLabel = new QLabel(this);
  TooLongLabel->setTextFormat(Qt::PlainText);
  TooLongLabel->setWordWrap(true);
  TooLongLabel->setStyleSheet(QString::fromLatin1(kWarningStyle));
  TooLongLabel->hide();
  auto* buttons = new QDialogButtonBox(this);
  OkButton = buttons->addButton(QString::fromUtf8(kOkCaption), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8(kCancelCaption), QDialogButtonBox::RejectRole);
  OkButton->setDefault(true);
  // accept is virtual, so this lands in the override below with its check, not straight in
  // QDialog's.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(NameEdit, &QLineEdit::textChanged, this, &TPupilDialog::UpdateOk);
  connect(ClassEdit, &QLineEdit::textChanged, this, &TPupilDialog::UpdateOk);

  auto* form = new QFormLayout(this);
  form->addRow(TitleLabel);
  form->addRow(QString::fromUtf8(kNameLabel), NameEdit);
  form->addRow(QString::fromUtf8(kClassLabel), ClassEdit);
  form->addRow(TooLongLabel);
  form->addRow(buttons);
  // The box follows its size hint as the warning appears and hides; the user cannot resize it.
  form->setSizeConstraint(QLayout::SetFixedSize);
  NameEdit->setFocus();
  UpdateOk();
}

TPupil TPupilDialog::Pupil() const { return {Field(NameEdit), Field(ClassEdit)}; }

// The name is looked at first, so when both are too long the class is reported only once the name
// fits. With the limit of 100, 100 characters pass and 101 give the message.
QString TPupilDialog::TooLong() const {
  if (!Fits(Field(NameEdit))) return QString::fromUtf8(kNameTooLong).arg(kPupilFieldLength);
  if (!Fits(Field(ClassEdit))) return QString::fromUtf8(kClassTooLong).arg(kPupilFieldLength);
  return {};
}

// Without a name the record would tell nobody's result, and a name cut short is not
// the name typed: Enter does nothing until there is a name and both fields fit.
void TPupilDialog::UpdateOk() {
  const QString tooLong = TooLong();
  TooLongLabel->setText(tooLong);
  TooLongLabel->setVisible(!tooLong.isEmpty());
  OkButton->setEnabled(!Field(NameEdit).isEmpty() && tooLong.isEmpty() &&
                       (!classRequired_ || !Field(ClassEdit).isEmpty()));
}

// No text changes here, so the button must be worked out again: a name with an empty class was
// enough before this call and is not after it.
void TPupilDialog::RequireClass() {
  classRequired_ = true;
  UpdateOk();
}

// When refused, the box stays open with the text as typed.
void TPupilDialog::accept() {
  UpdateOk();
  if (OkButton->isEnabled()) QDialog::accept();
}

// The environment is emptied first, so a kit without a journal and a cancelled box both leave it
// with no variables.
bool AskPupilForJournal(QWidget* parent, const std::filesystem::path& directory,
                        const QString& title, TPupil* last, TEnvironment* environment) {
  environment->clear();
  if (FindJournalDirectory(directory, std::getenv(kResultsVariable)).empty()) return true;
  TPupilDialog dialog(title, last->Class, parent);
  // Returns before last is written, so a cancel keeps the class to offer next time. RequireClass
  // is not called here: a class left blank is confirmed and gives kClassVariable an empty value.
  if (dialog.exec() != QDialog::Accepted) return false;
  *last = dialog.Pupil();
  *environment = {{kPupilVariable, last->Name.toStdString()},
                  {kClassVariable, last->Class.toStdString()},
                  {kTestVariable, title.toStdString()}};
  return true;
}
