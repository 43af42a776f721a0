// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/TeacherCommands.h"

#include <QString>
#include <utility>

namespace {

// Turns one typed line into a question, a list, a refusal or a help text, and changes the class
// room only after a "да". Answer recognises a command, stores it in the pending fields with its
// argument and returns the question; the next line either reaches Act, which carries the stored
// command out, or drops it. Between the two calls the pending fields are the only state kept here.
constexpr char kRestartWord[] = "заново";
constexpr char kReleaseWord[] = "ошибки";

constexpr char kAskStop[] = "Не принимать новые тесты? Начатые тесты продолжатся. (да/нет)";
constexpr char kAskAccept[] = "Снова принимать новые тесты? (да/нет)";
constexpr char kAskEnd[] =
    "Закончить урок? Незаконченные тесты будут записаны как прерванные, новые не "
    "начнутся. (да/нет)";
constexpr char kNoSuchPupil[] =
    "Нет ученика с таким номером: номер стоит в первом столбце страницы наблюдения.";
constexpr char kHelp[] =
    "Команды: стоп — не принимать новые тесты; приём — снова принимать; конец — "
    "закончить урок; заново N — разрешить ученику с номером N начать тест заново; "
    "ошибки — номера тестов; ошибки N — показать ученикам, закончившим тест N, их ошибки.";
constexpr char kNoSuchTest[] = "Нет теста с таким номером: номера тестов даёт команда «ошибки».";

// The line as compared: no spaces around, in lower case (Cyrillic letters too).
std::string Folded(const std::string& line) {
  // Goes through QString because lowering UTF-8 byte by byte would miss Cyrillic letters.
  return QString::fromStdString(line).trimmed().toLower().toStdString();
}

}  // namespace

std::string TTeacherCommands::Answer(const std::string& typed) {
  const std::string line = Folded(typed);
  // Must come before the command tests: while a question waits, even an empty line or another
  // valid command only cancels it and has to be typed again.
  if (pending_ != TPending::None) {
    if (line != "да") {
      pending_ = TPending::None;
      return "Отменено.";
    }
    return Act();
  }
  // "прием" is accepted too, since ё is often typed as е.
  if (line == "стоп" || line == "приём" || line == "прием") {
    pending_ = TPending::Accepting;
    pendingAccepting_ = line != "стоп";
    return pendingAccepting_ ? kAskAccept : kAskStop;
  }
  if (line == "конец") {
    pending_ = TPending::End;
    return kAskEnd;
  }
  // Only the prefix is compared, so "заново 12" and "заново12" both give seat 12.
  if (line.starts_with(kRestartWord)) {
    bool number = false;
    const qint64 seat = QString::fromStdString(line.substr(std::string(kRestartWord).size()))
                            .trimmed()
                            .toLongLong(&number);
    // The seat is looked up now to name the pupil in the question. A missing or malformed number
    // skips every seat and ends in kNoSuchPupil.
    for (const TSeatView& view : room_.Snapshot()) {
      if (!number || view.Seat != seat) continue;
      pending_ = TPending::Restart;
      pendingSeat_ = seat;
      // The name stands alone: a name in the nominative after «ученику» is not Russian.
      return "Разрешить начать тест заново: " + view.Pupil + " (" + view.Class + ", " + view.Test +
             ")? Начатый тест будет записан как начатый заново. (да/нет)";
    }
    return kNoSuchPupil;
  }
  if (line.starts_with(kReleaseWord)) {
    const QString rest =
        QString::fromStdString(line.substr(std::string(kReleaseWord).size())).trimmed();
    const TTestsReply tests = room_.Tests();
    // The bare word only lists the tests, so nothing is left pending.
    if (rest.isEmpty()) {
      std::string list = "Тесты:";
      for (const TClassTest& test : tests.Tests) {
        list += "\n  " + std::to_string(test.Id) + " — " + test.Title +
                (room_.MistakesReleased(test.Id) ? " (ошибки открыты)" : "");
      }
      return list + "\nПоказать ученикам, закончившим тест, их ошибки: ошибки N.";
    }
    bool number = false;
    const int test = rest.toInt(&number);
    for (const TClassTest& offered : tests.Tests) {
      if (!number || offered.Id != test) continue;
      pending_ = TPending::Release;
      pendingTest_ = test;
      return "Показать ученикам, закончившим тест «" + offered.Title +
             "», их ошибки с верными ответами? Пройти этот тест снова на этом уроке можно "
             "будет только с вашего разрешения (заново N). (да/нет)";
    }
    return kNoSuchTest;
  }
  if (line.empty()) return {};
  return kHelp;
}

std::string TTeacherCommands::Act() {
  TControlResult result = TControlResult::Done;
  // Clears the pending command before acting, so every way out, the early return below included,
  // leaves none waiting; a second "да" just gets the help.
  switch (std::exchange(pending_, TPending::None)) {
    case TPending::Accepting:
      result = room_.SetAccepting(pendingAccepting_);
      break;
    case TPending::End:
      room_.EndSession();
      break;
    case TPending::Restart:
      // The seat may have gone since the question was asked, so the result is checked again here.
      result =
          room_.LetStartAgain(pendingSeat_) ? TControlResult::Done : TControlResult::NoSuchSeat;
      break;
    case TPending::Release: {
      int open = 0;
      result = room_.ReleaseMistakes(pendingTest_, &open);
      // This refusal alone also tells how many runs are still open.
      if (result == TControlResult::RunsOpen) {
        return std::string(ControlRefusal(result)) + " (ещё решают: " + std::to_string(open) + ").";
      }
      break;
    }
    case TPending::None:
      break;
  }
  return result == TControlResult::Done ? "Сделано." : std::string(ControlRefusal(result)) + ".";
}
