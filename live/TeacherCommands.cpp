// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/TeacherCommands.h"

#include <QString>
#include <utility>

namespace {

constexpr char kRestartWord[] = "заново";

constexpr char kAskStop[] = "Не принимать новые тесты? Начатые тесты продолжатся. (да/нет)";
constexpr char kAskAccept[] = "Снова принимать новые тесты? (да/нет)";
constexpr char kAskEnd[] =
    "Закончить урок? Незаконченные тесты будут записаны как прерванные, новые не "
    "начнутся. (да/нет)";
constexpr char kNoSuchPupil[] =
    "Нет ученика с таким номером: номер стоит в первом столбце страницы наблюдения.";
constexpr char kHelp[] =
    "Команды: стоп — не принимать новые тесты; приём — снова принимать; конец — "
    "закончить урок; заново N — разрешить ученику с номером N начать тест заново.";

// The line as compared: no spaces around, in lower case (Cyrillic letters too).
std::string Folded(const std::string& line) {
  return QString::fromStdString(line).trimmed().toLower().toStdString();
}

}  // namespace

std::string TTeacherCommands::Answer(const std::string& typed) {
  const std::string line = Folded(typed);
  if (pending_ != TPending::None) {
    if (line != "да") {
      pending_ = TPending::None;
      return "Отменено.";
    }
    return Act();
  }
  if (line == "стоп" || line == "приём" || line == "прием") {
    pending_ = TPending::Accepting;
    pendingAccepting_ = line != "стоп";
    return pendingAccepting_ ? kAskAccept : kAskStop;
  }
  if (line == "конец") {
    pending_ = TPending::End;
    return kAskEnd;
  }
  if (line.starts_with(kRestartWord)) {
    bool number = false;
    const qint64 seat = QString::fromStdString(line.substr(std::string(kRestartWord).size()))
                            .trimmed()
                            .toLongLong(&number);
    for (const TSeatView& view : room_.Snapshot()) {
      if (!number || view.Seat != seat) continue;
      pending_ = TPending::Restart;
      pendingSeat_ = seat;
      return "Разрешить ученику " + view.Pupil + " (" + view.Class + ", " + view.Test +
             ") начать тест заново? Начатый тест будет записан как начатый заново. (да/нет)";
    }
    return kNoSuchPupil;
  }
  if (line.empty()) return {};
  return kHelp;
}

std::string TTeacherCommands::Act() {
  TControlResult result = TControlResult::Done;
  switch (std::exchange(pending_, TPending::None)) {
    case TPending::Accepting:
      result = room_.SetAccepting(pendingAccepting_);
      break;
    case TPending::End:
      room_.EndSession();
      break;
    case TPending::Restart:
      result =
          room_.LetStartAgain(pendingSeat_) ? TControlResult::Done : TControlResult::NoSuchSeat;
      break;
    case TPending::None:
      break;
  }
  return result == TControlResult::Done ? "Сделано." : std::string(ControlRefusal(result)) + ".";
}
