// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/ClassChoice.h"

#include <map>

#include "kit/report/ShownText.h"

namespace {

constexpr char kNoClass[] =
    "Класс в сети не найден. Попросите учителя запустить сервер класса, затем нажмите "
    "«Запуск», чтобы искать снова.";
// A class name or host longer than this is cut in the list: a line must fit the dialog.
constexpr size_t kMaxShownLetters = 60;

std::string Shown(const std::string& text) { return CutText(ShownText(text), kMaxShownLetters); }

}  // namespace

TClassChoice ChooseClass(const TBrowseResult& found) {
  TClassChoice choice;
  if (found.Classes.empty()) {
    choice.Message = kNoClass;
    if (!found.Error.empty()) choice.Message += " (" + found.Error + ")";
    return choice;
  }
  if (found.Classes.size() == 1) {
    choice.Kind = TClassChoiceKind::JoinOnly;
    choice.Address = ServerAddress(found.Classes.front());
    return choice;
  }
  choice.Kind = TClassChoiceKind::PupilChooses;
  std::map<std::string, int> seen;
  for (const TFoundClass& each : found.Classes) {
    choice.Labels.push_back(Shown(each.Name) + " — " + Shown(each.Host));
    choice.Addresses.push_back(ServerAddress(each));
    ++seen[choice.Labels.back()];
  }
  // One host serving one class twice, or two names alike once shown: the port tells.
  for (size_t i = 0; i < choice.Labels.size(); ++i) {
    if (seen[choice.Labels[i]] > 1) {
      choice.Labels[i] += ":" + std::to_string(found.Classes[i].Port);
    }
  }
  return choice;
}
