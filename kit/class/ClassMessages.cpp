// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/class/ClassMessages.h"

const char* RefusalText(TRefusal refusal) {
  switch (refusal) {
    case TRefusal::None:
      return "";
    case TRefusal::BadRequest:
      return "Сервер класса не понял запрос.";
    case TRefusal::WrongCode:
      return "Неверный код класса. Спросите код у учителя.";
    case TRefusal::UnknownTest:
      return "Такого теста на сервере класса нет.";
    case TRefusal::NoName:
      return "Введите фамилию и имя.";
    case TRefusal::NotAccepting:
      return "Учитель сейчас не начинает новых тестов.";
    case TRefusal::UnknownToken:
      return "Сервер класса не знает этого теста: войдите снова.";
    case TRefusal::TooFast:
      return "Слишком много запросов: подождите немного.";
    case TRefusal::BadAnswer:
      return "Сервер класса не принял ответ.";
    case TRefusal::RunClosed:
      return "Учитель закончил тест.";
    case TRefusal::MistakesClosed:
      return "Ошибки можно посмотреть только после конца теста, когда их откроет учитель.";
    case TRefusal::NeedsLeave:
      return "Учитель уже открыл ошибки этого теста: пройти его снова можно только с "
             "разрешения учителя.";
    case TRefusal::CannotSave:
      return "Компьютер учителя сейчас не может сохранить ответы. Скажите учителю и ответьте "
             "ещё раз чуть позже.";
    case TRefusal::TooManyCodes:
      return "Слишком много неверных кодов класса: подождите минуту и спросите код у учителя.";
    case TRefusal::RunElsewhere:
      return "Этот тест уже идёт на другом компьютере. Попросите учителя перенести его на этот "
             "компьютер.";
    case TRefusal::RunMoved:
      return "Тест продолжается на другом компьютере.";
    case TRefusal::RestartAllowed:
      return "Учитель разрешил начать тест заново.";
    case TRefusal::LessonEnded:
      return "Урок закончен, тест записан. Закройте окно теста.";
  }
  return "";
}

int RefusalStatus(TRefusal refusal) {
  switch (refusal) {
    case TRefusal::None:
      return 200;
    case TRefusal::BadRequest:
    case TRefusal::NoName:
    case TRefusal::BadAnswer:
      return 400;
    case TRefusal::WrongCode:
      return 403;
    case TRefusal::UnknownTest:
    case TRefusal::UnknownToken:
      return 404;
    case TRefusal::NotAccepting:
    case TRefusal::RunClosed:
    case TRefusal::MistakesClosed:
    case TRefusal::NeedsLeave:
    case TRefusal::RunElsewhere:
    case TRefusal::RunMoved:
    case TRefusal::RestartAllowed:
    case TRefusal::LessonEnded:
      return 409;
    case TRefusal::TooFast:
    case TRefusal::TooManyCodes:
      return 429;
    case TRefusal::CannotSave:
      return 503;
  }
  return 400;
}

std::string TidyName(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}
