// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/ClassOnNetwork.h"

#include <QApplication>
#include <QInputDialog>
#include <QStringList>

#include "discovery/ClassDiscovery.h"

namespace {

constexpr char kNoClass[] =
    "Класс в сети не найден. Проверьте, что сервер класса запущен на компьютере учителя, "
    "или впишите его адрес в файл CLASS.TXT.";
constexpr char kCaption[] = "Компьютерные тесты";
constexpr char kWhichClass[] = "В сети несколько классов. Выберите свой:";

}  // namespace

std::string ChooseClassOnNetwork(QWidget* parent, QString* failure) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TBrowseResult found = BrowseClasses(kClassSearchWait);
  QApplication::restoreOverrideCursor();
  if (found.Classes.empty()) {
    *failure = QString::fromUtf8(kNoClass);
    if (!found.Error.empty()) *failure += " (" + QString::fromStdString(found.Error) + ")";
    return {};
  }
  if (found.Classes.size() == 1) return ServerAddress(found.Classes.front());
  QStringList labels;
  for (const TFoundClass& each : found.Classes) {
    labels << QString::fromStdString(each.Name) + " — " + QString::fromStdString(each.Host) + ":" +
                  QString::number(each.Port);
  }
  bool chosen = false;
  const QString label =
      QInputDialog::getItem(parent, QString::fromUtf8(kCaption), QString::fromUtf8(kWhichClass),
                            labels, 0, false, &chosen);
  failure->clear();
  if (!chosen) return {};
  return ServerAddress(found.Classes[labels.indexOf(label)]);
}
