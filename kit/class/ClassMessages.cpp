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
      return 409;
    case TRefusal::TooFast:
      return 429;
  }
  return 400;
}
