// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "kit/journal/JournalRecord.h"
#include "kit/journal/RecordParser.h"

namespace {

// Checks the JSON text of a run's record from both sides: RecordJson must write fixed keys in a
// fixed order, and ParseRecord must read that text back into a matching record. The tests start
// from one sample record, change a field or splice raw text into its JSON, then parse the result.
// Optional values are left out of the JSON while unset and come back as -1. A malformed optional
// value must not cost the rest of the record, and overlong or broken texts are cut or mended, not
// refused.
TJournalRecord SampleRecord() {
  TJournalRecord record;
  record.Pupil = "Иванов Пётр";
  // The quotes here, the backslash in Test and the tab and line break in the first question need
  // escaping in JSON, so the round trip fails if either side mishandles one.
  record.Class = "7 \"А\"";
  record.Test = "Дроби\\проценты";
  record.User = "pupil";
  record.Host = "class-01";
  record.BankSha256 = std::string(64, 'a');
  record.BankSize = 1234;
  record.Started = "2024-05-14T10:03:07+03:00";
  record.Finished = "2024-05-14T10:20:00+03:00";
  record.Status = kStatusFinished;
  record.Answered = 35;
  record.Correct = 30;
  record.Errors = 5;
  // 30 right of 35 is 85.7 percent, kept as 85 with the fraction dropped.
  record.Percent = 85;
  record.Answers.push_back({"2 + 2 =\tстрока\r\n", "4", "5", false, 3.25});
  record.Answers.push_back({"Столица?", "Москва", "Москва", true, 0});
  return record;
}

// Negative times become 0, and huge or infinite ones stop at 1000000000, since JSON has no number
// for infinity. In between, the value is rounded to tenths with halves going up, so 3.25 gives
// 3.3, and a zero decimal is dropped, so 12.96 gives 13.
TEST(JournalRecord, SecondsHaveAtMostOneDecimal) {
  const struct {
    double Seconds;
    const char* Json;
  } cases[] = {{0, "0"},
               {-1, "0"},
               {0.04, "0"},
               {0.05, "0.1"},
               {3.25, "3.3"},
               {12, "12"},
               {12.96, "13"},
               {99.94, "99.9"},
               {3600.5, "3600.5"},
               // Past any whole number a double holds exactly: still a plain JSON number.
               {1e18, "1000000000"},
               {1e300, "1000000000"},
               {1.0 / 0.0, "1000000000"}};
  for (const auto& c : cases) EXPECT_EQ(JsonSeconds(c.Seconds), c.Json) << c.Seconds;
}

TEST(JournalRecord, KeysComeInTheDocumentedOrder) {
  const std::string json = RecordJson(SampleRecord());
  const char* keys[] = {
      "version",   "pupil",   "class",    "test",           "user",     "host",    "bank_sha256",
      "bank_size", "started", "finished", "status",         "answered", "correct", "errors",
      "percent",   "answers", "question", "correct_answer", "chosen",   "right",   "seconds"};
  // Each search starts where the last key was found, so a key written too early is missed and
  // fails the test. The quotes and colon in the search text keep "correct" from matching
  // "correct_answer".
  size_t at = 0;
  for (const char* key : keys) {
    const size_t found = json.find("\"" + std::string(key) + "\":", at);
    ASSERT_NE(found, std::string::npos) << key << " after byte " << at << " in\n" << json;
    at = found;
  }
  EXPECT_NE(json.find("\"version\": 1,"), std::string::npos);
  EXPECT_NE(json.find("\"right\": false, \"seconds\": 3.3}"), std::string::npos) << json;
  EXPECT_EQ(json.back(), '\n');
}

TEST(JournalRecord, TheReportReadsBackWhatTheRunnerWrites) {
  const TJournalRecord written = SampleRecord();
  TJournalRecord read;
  std::string why;
  ASSERT_EQ(ParseRecord(RecordJson(written), true, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.Pupil, written.Pupil);
  EXPECT_EQ(read.Class, written.Class);
  EXPECT_EQ(read.Test, written.Test);
  EXPECT_EQ(read.BankSize, written.BankSize);
  EXPECT_EQ(read.Started, written.Started);
  EXPECT_EQ(read.Status, written.Status);
  EXPECT_EQ(read.Correct, 30);
  EXPECT_EQ(read.Errors, 5);
  EXPECT_EQ(read.Percent, 85);
  ASSERT_EQ(read.Answers.size(), 2u);
  EXPECT_EQ(read.Answers[0].Question, written.Answers[0].Question);
  EXPECT_FALSE(read.Answers[0].Right);
  // Rounding happens on writing, so the sample's 3.25 cannot come back and the comparison is with
  // 3.3.
  EXPECT_DOUBLE_EQ(read.Answers[0].Seconds, 3.3);
  EXPECT_TRUE(read.Answers[1].Right);
  EXPECT_EQ(read.Answers[1].Chosen, "Москва");

  // Without answers, the totals alone.
  ASSERT_EQ(ParseRecord(RecordJson(written), false, &read, &why), TParseResult::Ok) << why;
  // The same object still held two answers from the parse above, so this also shows that
  // ParseRecord clears old answers.
  EXPECT_TRUE(read.Answers.empty());
  EXPECT_EQ(read.Correct, 30);
}

TEST(JournalRecord, TheServersQuestionOnScreenIsWrittenOnlyWhenThereIsOne) {
  TJournalRecord written = SampleRecord();
  EXPECT_EQ(RecordJson(written).find("shown"), std::string::npos) << "a runner's record as before";
  written.ShownQuestion = 7;
  written.ShownSlot = 2;
  written.ShownOrder = 3102;
  const std::string json = RecordJson(written);
  // The search text includes the neighbouring keys, so it pins the place of the new ones as well
  // as their values.
  EXPECT_NE(json.find("  \"percent\": 85,\n  \"shown_question\": 7,\n  \"shown_slot\": 2,\n  "
                      "\"shown_order\": 3102,\n  \"answers\""),
            std::string::npos)
      << json;
  TJournalRecord read;
  std::string why;
  ASSERT_EQ(ParseRecord(json, true, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.ShownQuestion, 7);
  EXPECT_EQ(read.ShownSlot, 2);
  EXPECT_EQ(read.ShownOrder, 3102);
  // The object still holds 7, 2 and 3102 from the previous parse. Absent keys must put them back
  // to -1, or values of one record would show up in the next.
  ASSERT_EQ(ParseRecord(RecordJson(SampleRecord()), true, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.ShownQuestion, -1);
  EXPECT_EQ(read.ShownSlot, -1);
  EXPECT_EQ(read.ShownOrder, -1);
}

TEST(JournalRecord, ShownMistakesAreNotedOnlyOnceShown) {
  TJournalRecord written = SampleRecord();
  EXPECT_EQ(RecordJson(written).find("mistakes"), std::string::npos) << "a record as before";
  written.MistakesShown = 1;
  const std::string json = RecordJson(written);
  EXPECT_NE(json.find("  \"percent\": 85,\n  \"mistakes_shown\": 1,\n  \"answers\""),
            std::string::npos)
      << json;
  TJournalRecord read;
  std::string why;
  ASSERT_EQ(ParseRecord(json, true, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.MistakesShown, 1);
  ASSERT_EQ(ParseRecord(RecordJson(SampleRecord()), true, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.MistakesShown, -1);
}

TEST(JournalRecord, TheLessonOfAClassServersRunIsKeptOnlyWhenItHasOne) {
  TJournalRecord written = SampleRecord();
  EXPECT_EQ(RecordJson(written).find("lesson"), std::string::npos) << "a record as before";
  written.Lesson = 123456789;
  written.LessonRun = 4;
  const std::string json = RecordJson(written);
  EXPECT_NE(json.find("  \"lesson\": 123456789,\n  \"lesson_run\": 4,\n  \"answers\""),
            std::string::npos)
      << json;
  TJournalRecord read;
  std::string why;
  ASSERT_EQ(ParseRecord(json, true, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.Lesson, 123456789);
  EXPECT_EQ(read.LessonRun, 4);
  // Parsing into a used object again: a lesson left over from the previous record would tie this
  // one to the wrong lesson.
  ASSERT_EQ(ParseRecord(RecordJson(SampleRecord()), true, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.Lesson, -1);
  EXPECT_EQ(read.LessonRun, -1);
}

// A value counts only when it is written in plain digits and fits an int32_t. So 2147483647 is
// kept, 3000000000 is out of range, and 1e3 gives -1 although it equals 1000.
TEST(JournalRecord, AnOptionalKeyThatIsNoWholeNumberIsTakenAsNoneAndTheRecordStillReads) {
  const std::string json = RecordJson(SampleRecord());
  // The match includes the line's two leading spaces, so the new keys are inserted as whole lines
  // in front of it and the text stays valid JSON.
  const size_t answers = json.find("  \"answers\"");
  const struct {
    const char* Value;
    int32_t Read;
  } cases[] = {{"0", 0},    {"12", 12},         {"-1", -1},    {"1.5", -1},
               {"1e3", -1}, {"3000000000", -1}, {"\"4\"", -1}, {"null", -1},
               {"[4]", -1}, {"{\"a\": 4}", -1}, {"true", -1},  {"2147483647", 2147483647}};
  for (const auto& c : cases) {
    const std::string changed = json.substr(0, answers) + "  \"shown_question\": " + c.Value +
                                ",\n  \"shown_slot\": " + c.Value +
                                ",\n  \"shown_order\": " + c.Value + ",\n" + json.substr(answers);
    TJournalRecord read;
    std::string why;
    ASSERT_EQ(ParseRecord(changed, true, &read, &why), TParseResult::Ok) << c.Value << ": " << why;
    EXPECT_EQ(read.ShownQuestion, c.Read) << c.Value;
    EXPECT_EQ(read.ShownSlot, c.Read) << c.Value;
    EXPECT_EQ(read.ShownOrder, c.Read) << c.Value;
    // The answers come after the odd values in the text, so finding both shows that the parser
    // stepped over a whole array or object and went on at the right place.
    EXPECT_EQ(read.Answers.size(), 2u) << c.Value;
  }
}

TEST(JournalRecord, AnAnswersCountIsWrittenOnlyWhenKnownAndReadBack) {
  TJournalRecord written = SampleRecord();
  EXPECT_EQ(RecordJson(written).find("answer_count"), std::string::npos)
      << "older records as before";
  // Only the second answer gets a count, so one record covers both forms and the first must read
  // back as -1.
  written.Answers[1].AnswerCount = 4;
  const std::string json = RecordJson(written);
  EXPECT_NE(json.find("\"right\": true, \"seconds\": 0, \"answer_count\": 4}"), std::string::npos)
      << json;
  TJournalRecord read;
  std::string why;
  ASSERT_EQ(ParseRecord(json, true, &read, &why), TParseResult::Ok) << why;
  ASSERT_EQ(read.Answers.size(), 2u);
  EXPECT_EQ(read.Answers[0].AnswerCount, -1);
  EXPECT_EQ(read.Answers[1].AnswerCount, 4);
}

TEST(JournalRecord, AnAnswersCountThatIsNoWholeNumberIsTakenAsNone) {
  const std::string json = RecordJson(SampleRecord());
  // Only the second sample answer took 0 seconds, so this finds that one and not the first, which
  // ends in 3.3. Taking one off the length puts the end on the closing brace, and the count goes
  // in just before it.
  const std::string seconds = "\"seconds\": 0}";
  const size_t end = json.find(seconds) + seconds.size() - 1;
  const struct {
    const char* Value;
    int32_t Read;
  } cases[] = {{"3", 3},     {"-2", -1},  {"2.5", -1},        {"\"4\"", -1},
               {"null", -1}, {"[4]", -1}, {"3000000000", -1}, {"{\"n\": 4}", -1}};
  for (const auto& c : cases) {
    const std::string changed =
        json.substr(0, end) + ", \"answer_count\": " + c.Value + json.substr(end);
    TJournalRecord read;
    std::string why;
    ASSERT_EQ(ParseRecord(changed, true, &read, &why), TParseResult::Ok) << c.Value << ": " << why;
    ASSERT_EQ(read.Answers.size(), 2u) << c.Value;
    EXPECT_EQ(read.Answers[1].AnswerCount, c.Read) << c.Value;
  }
}

TEST(JournalRecord, TextsAreReadWholeAndCutWithinTheirLimits) {
  const std::string longName(kMaxNameLetters, 'x');
  // The ellipsis takes the place of the last letter that would fit, so a cut text is exactly as
  // long as the limit.
  const std::string cutName = std::string(kMaxNameLetters - 1, 'x') + "…";
  const std::string longQuestion(kMaxTextLetters, 'q');
  std::string letters;
  // This letter takes two bytes in UTF-8, so a limit counted in bytes would cut the text at about
  // half its allowed length.
  for (size_t i = 0; i < kMaxNameLetters + 1; ++i) letters += "Ж";
  const struct {
    const char* Name;
    std::string Pupil;     // as written
    std::string Question;  // as written
    std::string ReadPupil;
    std::string ReadQuestion;
  } cases[] = {
      {"at the limits", longName, longQuestion, longName, longQuestion},
      {"one letter over", longName + "y", longQuestion + "y", cutName,
       std::string(kMaxTextLetters - 1, 'q') + "…"},
      {"Cyrillic cut by letters", letters, "?",
       [] {
         std::string s;
         for (size_t i = 0; i + 1 < kMaxNameLetters; ++i) s += "Ж";
         return s + "…";
       }(),
       "?"},
      {"sixty megabytes", std::string(60 << 20, 'x'), "?", cutName, "?"},
      {"control characters kept for the report to show", "a\\u001b[2K\\r\\u0000b", "?",
       std::string("a\x1b[2K\r\0b", 8), "?"},
  };
  for (const auto& c : cases) {
    TJournalRecord written = SampleRecord();
    written.Pupil = "PUPIL";
    written.Answers[0].Question = "QUESTION";
    std::string json = RecordJson(written);
    // 5 and 8 are the lengths of the placeholders. Their capitals keep them apart from the
    // lower-case keys and from the user name, which is also "pupil".
    json.replace(json.find("PUPIL"), 5, c.Pupil);
    json.replace(json.find("QUESTION"), 8, c.Question);
    TJournalRecord read;
    std::string why;
    ASSERT_EQ(ParseRecord(json, true, &read, &why), TParseResult::Ok) << c.Name << ": " << why;
    EXPECT_EQ(read.Pupil, c.ReadPupil) << c.Name;
    EXPECT_EQ(read.Answers[0].Question, c.ReadQuestion) << c.Name;
  }
}

TEST(JournalRecord, ARecordMayStartWithAByteOrderMarkAndMendsBrokenUtf8) {
  TJournalRecord written = SampleRecord();
  written.Pupil = "PUPIL";
  std::string json = "\xEF\xBB\xBF" + RecordJson(written);
  // FF cannot occur in UTF-8, and C3 opens a two-byte letter that the closing quote cuts short.
  // Each is replaced by one U+FFFD, the bytes EF BF BD, so two of them end the name.
  json.replace(json.find("PUPIL"), 5, "Пётр\xFF\xC3");
  TJournalRecord read;
  std::string why;
  ASSERT_EQ(ParseRecord(json, false, &read, &why), TParseResult::Ok) << why;
  EXPECT_EQ(read.Pupil, "Пётр\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
