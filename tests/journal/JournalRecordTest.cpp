#include <gtest/gtest.h>

#include "kit/journal/JournalRecord.h"
#include "tools/quizresults/RecordParser.h"

namespace {

TJournalRecord SampleRecord() {
  TJournalRecord record;
  record.Pupil = "Иванов Пётр";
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
  record.Percent = 85;
  record.Answers.push_back({"2 + 2 =\tстрока\r\n", "4", "5", false, 3.25});
  record.Answers.push_back({"Столица?", "Москва", "Москва", true, 0});
  return record;
}

TEST(JournalRecord, JsonStringsEscapeWhatJsonForbids) {
  const struct {
    std::string Text;
    const char* Json;
  } cases[] = {
      {"", "\"\""},
      {"Привет", "\"Привет\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"\xC3(", "\"\xEF\xBF\xBD(\""},  // a broken sequence becomes U+FFFD
      {"</script>", "\"</script>\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.Text), c.Json) << c.Text;
}

TEST(JournalRecord, SecondsHaveAtMostOneDecimal) {
  const struct {
    double Seconds;
    const char* Json;
  } cases[] = {{0, "0"},   {-1, "0"},     {0.04, "0"},     {0.05, "0.1"},     {3.25, "3.3"},
               {12, "12"}, {12.96, "13"}, {99.94, "99.9"}, {3600.5, "3600.5"}};
  for (const auto& c : cases) EXPECT_EQ(JsonSeconds(c.Seconds), c.Json) << c.Seconds;
}

TEST(JournalRecord, KeysComeInTheDocumentedOrder) {
  const std::string json = RecordJson(SampleRecord());
  const char* keys[] = {
      "version",   "pupil",   "class",    "test",           "user",     "host",    "bank_sha256",
      "bank_size", "started", "finished", "status",         "answered", "correct", "errors",
      "percent",   "answers", "question", "correct_answer", "chosen",   "right",   "seconds"};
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
  EXPECT_DOUBLE_EQ(read.Answers[0].Seconds, 3.3);
  EXPECT_TRUE(read.Answers[1].Right);
  EXPECT_EQ(read.Answers[1].Chosen, "Москва");

  // Without answers, the totals alone.
  ASSERT_EQ(ParseRecord(RecordJson(written), false, &read, &why), TParseResult::Ok) << why;
  EXPECT_TRUE(read.Answers.empty());
  EXPECT_EQ(read.Correct, 30);
}

}  // namespace
