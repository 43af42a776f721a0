// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit/journal/Sha256.h"
#include "server/LessonFile.h"
#include "tests/common/ScratchDir.h"

namespace {

// A lesson that tries the format's hard spots: tabs, a line break and backslashes inside fields,
// which would split a field or a line if written unescaped, one seat without a run and one with.
// Seat numbers 1 and 3 stay below NextSeat, as the parser refuses a seat not given yet.
TLesson SampleLesson() {
  TLesson lesson;
  lesson.Id = 123456;
  lesson.Started = "2026-12-18T09:00:00+03:00";
  lesson.Kit = KitFingerprint({"Физика", "Химия"});
  lesson.Key = "0123456789abcdef0123456789abcdef";
  lesson.Accepting = false;
  lesson.NextSeat = 4;
  lesson.Released = {"Химия", "Заголовок\tс табуляцией \\ и\nпереводом строки"};
  lesson.Seats.push_back({1, "Иванов Пётр", "7Б", "Физика", false, "", -1, -1});
  lesson.Seats.push_back({3, "Петрова\\Анна", "7\tБ", "Химия", true,
                          "20261218T060000Z-teacher-10-2-0a0b0c0d.json", 5, 3102});
  return lesson;
}

// The lines of a text made whole again: its check line put right.
std::string Checked(std::string body) { return body + "check\t" + Sha256Hex(body) + "\n"; }

TEST(LessonFile, ALessonReadsBackAsWritten) {
  const TLesson lesson = SampleLesson();
  TLesson read;
  std::string why;
  ASSERT_TRUE(ParseLesson(LessonText(lesson), &read, &why)) << why;
  EXPECT_EQ(read, lesson);
}

TEST(LessonFile, AnythingButAWholeLessonIsRefused) {
  const std::string text = LessonText(SampleLesson());
  // Everything before the check line; rfind takes the last match, so the same word earlier in the
  // text would do no harm.
  const std::string body = text.substr(0, text.rfind("check\t"));
  // The base of most cases below: a lesson with no seats and next-seat 3, so seats 1 and 2 may be
  // added and seat 3 may not.
  const std::string head =
      "quizclass-lesson 1\nlesson\t7\nstarted\t2026-12-18T09:00:00+03:00\nkit\t" +
      KitFingerprint({}) + "\nkey\t0123456789abcdef\naccepting\t1\nended\t0\nnext-seat\t3\n";
  // Shows that the base itself is accepted. Were it refused, the cases built on it would pass
  // whatever they changed.
  ASSERT_TRUE([&] {
    TLesson read;
    std::string why;
    return ParseLesson(Checked(head), &read, &why);
  }()) << "the table's head is a lesson";
  // Cases made through Checked carry a digest that matches their text, so the refusal has to come
  // from the one thing changed and not from the check line.
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"empty", ""},
      {"no check", body},
      {"check wrong", body + "check\t" + std::string(64, '0') + "\n"},
      {"a byte changed",
       [&] {
         std::string spoilt = text;
         // Flips the lowest bit of one byte and leaves the check line as it was, so the digest no
         // longer fits the text.
         spoilt[40] ^= 1;
         return spoilt;
       }()},
      {"other first line", Checked("quizclass-lesson 2\n" + head.substr(head.find('\n') + 1))},
      {"unknown item", Checked(head + "colour\tred\n")},
      {"item twice", Checked(head + "ended\t1\n")},
      {"item missing",
       Checked(head.substr(0, head.find("accepting")) + "ended\t0\nnext-seat\t3\n")},
      {"lesson number 0",
       [&] {
         std::string changed = head;
         // The tab in the searched text keeps this off the first line, where "lesson" is followed
         // by a space.
         changed.replace(changed.find("lesson\t7"), 8, "lesson\t0");
         return Checked(changed);
       }()},
      {"bit not 0 or 1",
       [&] {
         std::string changed = head;
         changed.replace(changed.find("accepting\t1"), 11, "accepting\t2");
         return Checked(changed);
       }()},
      {"key not hex",
       [&] {
         std::string changed = head;
         // The same digits in capitals: the key is accepted in lower case only.
         changed.replace(changed.find("0123456789abcdef"), 16, "0123456789ABCDEF");
         return Checked(changed);
       }()},
      {"seat with too few fields", Checked(head + "seat\t1\tИванов\t7Б\tФизика\t0\t\t-1\n")},
      {"seat number not given yet", Checked(head + "seat\t3\tИванов\t7Б\tФизика\t0\t\t-1\t-1\n")},
      {"seat number twice", Checked(head + "seat\t1\tИванов\t7Б\tФизика\t0\t\t-1\t-1\n" +
                                    "seat\t1\tПетров\t7Б\tФизика\t0\t\t-1\t-1\n")},
      {"seat number not a number", Checked(head + "seat\t1x\tИванов\t7Б\tФизика\t0\t\t-1\t-1\n")},
      {"bad escape", Checked(head + "seat\t1\tИв\\qанов\t7Б\tФизика\t0\t\t-1\t-1\n")},
      {"run in another folder",
       Checked(head + "seat\t1\tИванов\t7Б\tФизика\t1\t../a.json\t-1\t-1\n")},
      {"run hidden", Checked(head + "seat\t1\tИванов\t7Б\tФизика\t1\t.a.json\t-1\t-1\n")},
      {"run not a record",
       Checked(head + "seat\t1\tИванов\t7Б\tФизика\t1\tTESTINFO.DAT\t-1\t-1\n")},
      {"question below -1", Checked(head + "seat\t1\tИванов\t7Б\tФизика\t0\t\t-2\t-1\n")},
  };
  // A refusal must also give its reason, and a fresh string for each case keeps an earlier reason
  // from standing in for it.
  for (const auto& c : cases) {
    TLesson read;
    std::string why;
    EXPECT_FALSE(ParseLesson(c.Text, &read, &why)) << c.Name;
    EXPECT_FALSE(why.empty()) << c.Name;
  }
}

TEST(LessonFile, TheFileIsWrittenWholeForItsOwnerOnly) {
  TScratchDir journal;
  TLesson read;
  std::string why;
  EXPECT_EQ(ReadLessonFile(journal.Path(), &read, &why), TLessonRead::Missing);
  // A temporary file left by a server killed while writing stands in no one's way.
  WriteFile(journal.Path() / kLessonTemporaryName, "half");
  // With no mask the mode checked below is the one the writer itself asks for; a usual mask such
  // as 077 would give 0600 even to a careless writer. The mask belongs to the whole process, so it
  // is put back before an assertion can leave the test.
  const mode_t mask = ::umask(0);
  std::string error;
  const bool written = WriteLessonFile(journal.Path(), SampleLesson(), &error);
  ::umask(mask);
  ASSERT_TRUE(written) << error;
  EXPECT_FALSE(std::filesystem::exists(journal.Path() / kLessonTemporaryName));
  struct stat info {};
  ASSERT_EQ(::stat((journal.Path() / kLessonFileName).c_str(), &info), 0);
  // st_mode also holds the file's type, so only the permission bits are compared.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "it holds the teacher key";
  ASSERT_EQ(ReadLessonFile(journal.Path(), &read, &why), TLessonRead::Read) << why;
  EXPECT_EQ(read, SampleLesson());
  // A right first line with nothing after it counts as damaged, not as missing, so a caller can
  // tell a spoilt lesson from none.
  WriteFile(journal.Path() / kLessonFileName, "quizclass-lesson 1\n");
  EXPECT_EQ(ReadLessonFile(journal.Path(), &read, &why), TLessonRead::Damaged);
  // A folder that cannot be written leaves the file as it was.
  std::filesystem::remove(journal.Path() / kLessonFileName);
  // A directory now holds the lesson's name, so the new text cannot be put there. Unlike taking
  // away write permission, this stops the write for root as well.
  std::filesystem::create_directory(journal.Path() / kLessonFileName);
  EXPECT_FALSE(WriteLessonFile(journal.Path(), SampleLesson(), &error));
  EXPECT_FALSE(error.empty());
  // The name exists but gives no lesson, so the answer is again Damaged and not Missing.
  EXPECT_EQ(ReadLessonFile(journal.Path(), &read, &why), TLessonRead::Damaged);
}

}  // namespace
