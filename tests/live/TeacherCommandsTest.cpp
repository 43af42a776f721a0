// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "live/TeacherCommands.h"
#include "tests/common/ScratchDir.h"
#include "tests/live/SimulatedClass.h"

namespace {

// Feeds typed lines to TTeacherCommands over a TClassRoom filled by TSimulatedClass, then checks
// both the reply and what the room holds afterwards. A control takes two calls on the same
// commands object: the first returns a question ending in "(да/нет)", and the next line confirms
// or cancels it, so the order of the Answer calls matters. StateOf takes a fresh Snapshot on each
// call, so it shows the effect of the latest command on one pupil. For a seat that is not in the
// snapshot it returns Answering.
TSeatState StateOf(TClassRoom& room, int64_t seat) {
  for (const TSeatView& view : room.Snapshot()) {
    if (view.Seat == seat) return view.State;
  }
  return TSeatState::Answering;
}

// How a typed line is read: any case, spaces around; a control asks first, and anything
// but "да" after it cancels it, changing nothing.
TEST(TeacherCommands, EachLineIsReadAndAControlOnlyAsks) {
  const struct {
    const char* Typed;
    const char* Reply;  // a part of the answer
    bool Asks;
  } cases[] = {
      {"стоп", "Не принимать новые тесты?", true},
      {"  СТОП ", "Не принимать новые тесты?", true},
      {"приём", "Снова принимать новые тесты?", true},
      {"ПРИЁМ", "Снова принимать новые тесты?", true},
      {"прием", "Снова принимать новые тесты?", true},
      {"конец", "Закончить урок?", true},
      {"заново 1", "Разрешить начать тест заново: Ученик 1 (7Б, Физика)?", true},
      {"Заново  2 ", "Разрешить начать тест заново: Ученик 2 (", true},
      {"заново 999", "Нет ученика с таким номером", false},
      {"заново x", "Нет ученика с таким номером", false},
      {"заново", "Нет ученика с таким номером", false},
      {"помощь", "Команды: стоп", false},
      {"что", "Команды: стоп", false},
      {"стопп", "Команды: стоп", false},
      {"да", "Команды: стоп", false},
      {"ошибки", "Тесты:\n  0 — Физика\nПоказать ученикам", false},
      {"Ошибки 0", "Показать ученикам, закончившим тест «Физика», их ошибки", true},
      {"ошибки 7", "Нет теста с таким номером", false},
      {"ошибки x", "Нет теста с таким номером", false},
      {"ошибки -1", "Нет теста с таким номером", false},
  };
  // Each row gets its own journal, class and commands object, so a question left open by one row
  // can't be answered by the next.
  for (const auto& c : cases) {
    TScratchDir journal;
    TSimulatedClass lesson(journal.Path(), 2);
    TTeacherCommands commands(lesson.Room());
    const std::string reply = commands.Answer(c.Typed);
    EXPECT_NE(reply.find(c.Reply), std::string::npos) << c.Typed << ": " << reply;
    // Checked in both directions: a refused or unknown line must not end as a question, or the
    // teacher would be asked to confirm nothing.
    EXPECT_EQ(reply.ends_with("(да/нет)"), c.Asks) << c.Typed;
    // "нет" is sent after a question only, because a cancel has a meaning only while one is open.
    if (c.Asks) {
      EXPECT_EQ(commands.Answer("нет"), "Отменено.") << c.Typed;
    }
    // These hold for every row, asked or refused: typing a control, and then cancelling it, leaves
    // the room open and both pupils answering.
    EXPECT_TRUE(lesson.Room().Accepting()) << c.Typed;
    EXPECT_FALSE(lesson.Room().Ended()) << c.Typed;
    EXPECT_EQ(StateOf(lesson.Room(), lesson.Seat(0)), TSeatState::Answering) << c.Typed;
    EXPECT_EQ(StateOf(lesson.Room(), lesson.Seat(1)), TSeatState::Answering) << c.Typed;
  }
  TScratchDir journal;
  TSimulatedClass lesson(journal.Path(), 1);
  EXPECT_EQ(TTeacherCommands(lesson.Room()).Answer(""), "");
}

TEST(TeacherCommands, AskFirstAndActOnlyOnYes) {
  TScratchDir journal;
  TSimulatedClass lesson(journal.Path(), 2);
  TClassRoom& room = lesson.Room();
  TTeacherCommands commands(room);
  // The number typed after "заново" is the pupil's seat, so it is read from the class rather than
  // assumed.
  const std::string second = std::to_string(lesson.Seat(1));

  EXPECT_TRUE(commands.Answer("стоп").ends_with("(да/нет)"));
  EXPECT_EQ(commands.Answer("нет"), "Отменено.");
  EXPECT_TRUE(room.Accepting());
  EXPECT_TRUE(commands.Answer("  СТОП ").ends_with("(да/нет)"));
  EXPECT_EQ(commands.Answer("да"), "Сделано.");
  EXPECT_FALSE(room.Accepting());
  // The wording of this question is covered by the table above, but the call itself is needed:
  // "да" with no question open is just an unknown command.
  commands.Answer("прием");
  EXPECT_EQ(commands.Answer("да"), "Сделано.");
  EXPECT_TRUE(room.Accepting());

  EXPECT_NE(commands.Answer("заново 999").find("Нет ученика"), std::string::npos);
  EXPECT_NE(commands.Answer("заново x").find("Нет ученика"), std::string::npos);
  const std::string asked = commands.Answer("заново " + second);
  EXPECT_NE(asked.find(lesson.Name(1)), std::string::npos) << asked;
  EXPECT_EQ(commands.Answer("да"), "Сделано.");
  // The restart touches the named seat alone; the other pupil's run goes on.
  EXPECT_EQ(StateOf(room, lesson.Seat(1)), TSeatState::Restarted);
  EXPECT_EQ(StateOf(room, lesson.Seat(0)), TSeatState::Answering);

  EXPECT_NE(commands.Answer("что").find("Команды:"), std::string::npos);
  EXPECT_EQ(commands.Answer(""), "");
  commands.Answer("конец");
  EXPECT_EQ(commands.Answer("да"), "Сделано.");
  EXPECT_EQ(StateOf(room, lesson.Seat(0)), TSeatState::Ended);
  // After the lesson has ended the refusal comes on "да", not on the command. The room was
  // accepting before "конец", so the last check also shows that ending the lesson closed it.
  commands.Answer("приём");
  EXPECT_EQ(commands.Answer("да"), "Урок уже закончен.");
  EXPECT_FALSE(room.Accepting());
}

TEST(TeacherCommands, MistakesAreReleasedOnlyOnceNoRunOfTheTestIsBeingAnswered) {
  TScratchDir journal;
  TSimulatedClass lesson(journal.Path(), 2);
  TClassRoom& room = lesson.Room();
  TTeacherCommands commands(room);
  // Even k answers right, so k from 0 to 34 gives 18 right answers and 17 wrong ones. Each must be
  // accepted, and together they must finish the run.
  for (int k = 0; k < 35; ++k) ASSERT_TRUE(lesson.Answer(0, k % 2 == 0));
  ASSERT_TRUE(lesson.Finished(0));
  // The question is put even though the second pupil is still at work. The runs are counted when
  // "да" arrives, and the 1 in the refusal is that pupil.
  EXPECT_TRUE(commands.Answer("ошибки 0").ends_with("(да/нет)"));
  EXPECT_EQ(commands.Answer("да"),
            "Этот тест ещё решают: откройте ошибки, когда все закончат (ещё решают: 1).");
  EXPECT_FALSE(room.MistakesReleased(0));
  // Letting the second pupil start again takes their run out of those being answered, which is
  // what allows the release further down.
  commands.Answer("заново " + std::to_string(lesson.Seat(1)));
  ASSERT_EQ(commands.Answer("да"), "Сделано.");
  EXPECT_TRUE(commands.Answer("ошибки 0").ends_with("(да/нет)"));
  EXPECT_EQ(commands.Answer("нет"), "Отменено.");
  EXPECT_FALSE(room.MistakesReleased(0));
  // The command has to be typed again, since "нет" dropped the earlier question.
  commands.Answer("ошибки 0");
  EXPECT_EQ(commands.Answer("да"), "Сделано.");
  EXPECT_TRUE(room.MistakesReleased(0));
  EXPECT_NE(commands.Answer("ошибки").find("0 — Физика (ошибки открыты)"), std::string::npos);
  // The pupil the teacher let start again before the release may begin one run.
  EXPECT_TRUE(lesson.Rejoin(1));
}

}  // namespace
