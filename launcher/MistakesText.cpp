// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/MistakesText.h"

#include "kit/report/ShownText.h"

namespace {

// Turns a mistakes reply into the two strings of the dialog, a heading and a numbered list.
// Titles, questions and answers pass through ShownText before they are joined to the fixed UTF-8
// wording.
constexpr char kHeading[] = "Тест «%1»: ошибок %2.";
constexpr char kNone[] = "Ошибок нет: все ответы верны.";
constexpr char kChosen[] = "Ваш ответ: ";
constexpr char kCorrect[] = "Правильный ответ: ";
constexpr char kIndent[] = "   ";

// Replaces the first occurrence only; a text without the mark comes back unchanged.
std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  const size_t at = text.find(mark);
  return at == std::string::npos ? text : text.replace(at, mark.size(), by);
}

}  // namespace

std::string MistakesHeading(const std::string& title, const TMistakesReply& reply) {
  // The title last: a "%2" in it stays as it is.
  return Replaced(Replaced(kHeading, "%2", std::to_string(reply.Mistakes.size())), "%1",
                  ShownText(title));
}

std::string MistakesText(const TMistakesReply& reply) {
  if (reply.Mistakes.empty()) return kNone;
  std::string text;
  int number = 0;
  for (const TClassMistake& mistake : reply.Mistakes) {
    // The separator goes before every entry but the first, so the text has no trailing blank line.
    // Two mistakes give "1. ...", an empty line, then "2. ...".
    if (number > 0) text += "\n\n";
    text += std::to_string(++number) + ". " + ShownText(mistake.Question) + "\n";
    text += std::string(kIndent) + kChosen + ShownText(mistake.Chosen) + "\n";
    text += std::string(kIndent) + kCorrect + ShownText(mistake.CorrectAnswer);
  }
  return text;
}
