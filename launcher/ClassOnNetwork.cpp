// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/ClassOnNetwork.h"

#include <QApplication>
#include <QInputDialog>
#include <QStringList>

#include "launcher/ClassChoice.h"

namespace {

// Turns a network search into one server address, asking the pupil only when several classes were
// found. FindClassOnNetwork searches on the calling thread and passes the result to
// PickClassOnNetwork, which can also be given a search made elsewhere; ChooseClass decides between
// failure, direct joining and the dialog.
constexpr char kCaption[] = "Компьютерные тесты";
constexpr char kWhichClass[] = "В сети несколько классов. Выберите свой:";
constexpr char kChooseCaption[] = "Выбрать";
constexpr char kCancelCaption[] = "Отмена";

}  // namespace

std::string FindClassOnNetwork(QWidget* parent, const TClassSearch& search, QString* failure) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TBrowseResult found = search ? search() : BrowseClasses(kClassSearchWait);
  // Override cursors stack, so each set needs its restore; it comes before the picking so that the
  // dialog shows a normal cursor.
  QApplication::restoreOverrideCursor();
  return PickClassOnNetwork(parent, found, failure);
}

std::string PickClassOnNetwork(QWidget* parent, const TBrowseResult& found, QString* failure) {
  // Cleared first, so that an empty address with an empty failure can only mean a cancel.
  failure->clear();
  const TClassChoice choice = ChooseClass(found);
  switch (choice.Kind) {
    case TClassChoiceKind::NoneFound:
      *failure = QString::fromStdString(choice.Message);
      return {};
    case TClassChoiceKind::JoinOnly:
      return choice.Address;
    case TClassChoiceKind::PupilChooses:
      break;
  }
  QStringList labels;
  for (const std::string& label : choice.Labels) labels << QString::fromStdString(label);
  QInputDialog dialog(parent);
  dialog.setWindowTitle(QString::fromUtf8(kCaption));
  dialog.setLabelText(QString::fromUtf8(kWhichClass));
  dialog.setComboBoxItems(labels);
  dialog.setComboBoxEditable(false);
  dialog.setOkButtonText(QString::fromUtf8(kChooseCaption));
  dialog.setCancelButtonText(QString::fromUtf8(kCancelCaption));
  if (dialog.exec() != QDialog::Accepted) return {};
  // ChooseClass adds a label and an address for each class together, so one index serves both
  // lists: the third label, index 2, belongs to Addresses[2].
  const qsizetype index = labels.indexOf(dialog.textValue());
  if (index < 0) return {};
  return choice.Addresses[static_cast<size_t>(index)];
}
