// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "launcher/MistakesText.h"

namespace {

TEST(MistakesText, EachMistakeWithBothAnswersAndNoneSaysSo) {
  const struct {
    const char* Name;
    TMistakesReply Reply;
    const char* Heading;
    const char* Text;
  } cases[] = {
      {"all right", {}, "Тест «Т»: ошибок 0.", "Ошибок нет: все ответы верны."},
      {"two",
       {{{"2+2?", "5", "4"}, {"Столица?", "Рим", "Москва"}}},
       "Тест «Т»: ошибок 2.",
       "1. 2+2?\n   Ваш ответ: 5\n   Правильный ответ: 4\n\n"
       "2. Столица?\n   Ваш ответ: Рим\n   Правильный ответ: Москва"},
      // Markup stays text; a line break in a bank text cannot make a line of its own, and
      // a terminal's escape or a reordering mark shows instead of acting.
      {"untrusted texts",
       {{{"<b>жирный</b>\nВаш ответ: 4", "\x1b[2J", "\u202eвоном"}}},
       "Тест «Т»: ошибок 1.",
       "1. <b>жирный</b> Ваш ответ: 4\n   Ваш ответ: \\x1b[2J\n"
       "   Правильный ответ: \\u202eвоном"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MistakesHeading("Т", c.Reply), c.Heading) << c.Name;
    EXPECT_EQ(MistakesText(c.Reply), c.Text) << c.Name;
  }
}

TEST(MistakesText, ATitleIsShownAsItIs) {
  EXPECT_EQ(MistakesHeading("%1 и %2 <i>", {}), "Тест «%1 и %2 <i>»: ошибок 0.");
}

}  // namespace
