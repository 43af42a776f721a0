#include "launcher/PupilDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "kit/journal/JournalDirectory.h"
#include "kit/journal/RunJournal.h"

namespace {

constexpr char kCaption[] = "Ученик";
constexpr char kNameLabel[] = "Фамилия и имя";
constexpr char kClassLabel[] = "Класс";
constexpr char kOkCaption[] = "Начать тест";
constexpr char kCancelCaption[] = "Отмена";
constexpr int kFieldWidth = 280;

QString Field(const QLineEdit* edit) { return edit->text().trimmed().left(kPupilFieldLength); }

}  // namespace

TPupilDialog::TPupilDialog(const TPupil& last, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setModal(true);
  NameEdit = new QLineEdit(last.Name, this);
  ClassEdit = new QLineEdit(last.Class, this);
  for (QLineEdit* edit : {NameEdit, ClassEdit}) {
    edit->setMaxLength(kPupilFieldLength);
    edit->setMinimumWidth(kFieldWidth);
  }
  auto* buttons = new QDialogButtonBox(this);
  OkButton = buttons->addButton(QString::fromUtf8(kOkCaption), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8(kCancelCaption), QDialogButtonBox::RejectRole);
  OkButton->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(NameEdit, &QLineEdit::textChanged, this, &TPupilDialog::UpdateOk);

  auto* form = new QFormLayout(this);
  form->addRow(QString::fromUtf8(kNameLabel), NameEdit);
  form->addRow(QString::fromUtf8(kClassLabel), ClassEdit);
  form->addRow(buttons);
  form->setSizeConstraint(QLayout::SetFixedSize);
  NameEdit->setFocus();
  NameEdit->selectAll();
  UpdateOk();
}

TPupil TPupilDialog::Pupil() const { return {Field(NameEdit), Field(ClassEdit)}; }

// Without a name the record would tell nobody's result: Enter does nothing until then.
void TPupilDialog::UpdateOk() { OkButton->setEnabled(!Field(NameEdit).isEmpty()); }

bool AskPupilForJournal(QWidget* parent, const std::filesystem::path& directory,
                        const QString& title, TPupil* last, TEnvironment* environment) {
  environment->clear();
  if (FindJournalDirectory(directory, std::getenv(kResultsVariable)).empty()) return true;
  TPupilDialog dialog(*last, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  *last = dialog.Pupil();
  *environment = {{kPupilVariable, last->Name.toStdString()},
                  {kClassVariable, last->Class.toStdString()},
                  {kTestVariable, title.toStdString()}};
  return true;
}
