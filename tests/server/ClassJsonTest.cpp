// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "kit/class/ClassJson.h"

namespace {

// Each request goes through its writer and back through its parser. The quotation marks inside the
// pupil's name must be escaped on the way out and restored on the way in, or the message would end
// early.
TEST(ClassJson, RequestsReadBackAsWritten) {
  TJoinRequest join;
  ASSERT_TRUE(ParseJoinRequest(JoinRequestJson({"123456", "Иванов \"Пётр\"", "7Б", 2}), &join));
  EXPECT_EQ(join.Code, "123456");
  EXPECT_EQ(join.Pupil, "Иванов \"Пётр\"");
  EXPECT_EQ(join.Class, "7Б");
  EXPECT_EQ(join.Test, 2);
  TAnswerRequest answer;
  // The two numbers differ, so a reader or writer that swapped the answered count and the slot
  // would fail here.
  ASSERT_TRUE(ParseAnswerRequest(AnswerRequestJson({"tok", 34, 3}), &answer));
  EXPECT_EQ(answer.Token, "tok");
  EXPECT_EQ(answer.Answered, 34);
  EXPECT_EQ(answer.Slot, 3);
}

TEST(ClassJson, RepliesReadBackAsWritten) {
  // The figures agree with each other: 5 correct and 2 errors make 7 answered, and 5 of 35 is 14
  // percent, rounded down.
  TClassScreen screen{7, 35, 5, 2, false, 14, "Вопрос <b>?</b>", {"а", "б", "в"}};
  TAnswerReply reply;
  ASSERT_TRUE(ParseAnswerReply(AnswerReplyJson({true, screen}), &reply));
  EXPECT_TRUE(reply.Right);
  EXPECT_EQ(reply.Screen.Answered, 7);
  EXPECT_EQ(reply.Screen.Question, screen.Question);
  EXPECT_EQ(reply.Screen.Answers, screen.Answers);
  TTestsReply tests;
  // The ids 0 and 3 leave a gap on purpose: an id must travel as given and not be rebuilt from the
  // test's place in the list.
  ASSERT_TRUE(ParseTestsReply(TestsReplyJson({{{0, "Физика"}, {3, "Химия"}}}), &tests));
  ASSERT_EQ(tests.Tests.size(), 2u);
  EXPECT_EQ(tests.Tests[1].Id, 3);
  EXPECT_EQ(tests.Tests[1].Title, "Химия");
  TRefusalReply refusal;
  ASSERT_TRUE(ParseRefusal(RefusalJson(TRefusal::WrongCode), &refusal));
  EXPECT_EQ(refusal.Refusal, TRefusal::WrongCode);
  EXPECT_EQ(refusal.Message, RefusalText(TRefusal::WrongCode));
}

TEST(ClassJson, MessagesNotOfTheirShapeAreRefused) {
  const struct {
    const char* Name;
    // Among the numbers, 4294967296 is 2^32: cut to 32 bits it would become 0 and pass for a real
    // count, so it has to be refused instead.
    std::string Json;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "code=1"},
      {"array", "[1,2]"},
      {"string", "\"x\""},
      {"missing key", R"({"token":"t","answered":1})"},
      {"string for number", R"({"token":"t","answered":"1","slot":0})"},
      {"fraction", R"({"token":"t","answered":1.5,"slot":0})"},
      {"beyond 32 bits", R"({"token":"t","answered":4294967296,"slot":0})"},
      {"huge", R"({"token":"t","answered":1e308,"slot":0})"},
      {"number for token", R"({"token":5,"answered":1,"slot":0})"},
      {"trailing bytes", R"({"token":"t","answered":1,"slot":0} x)"},
      {"too long",
       R"({"token":")" + std::string(kMaxMessageBytes, 'a') + R"(","answered":1,"slot":0})"},
  };
  for (const auto& c : cases) {
    // The request starts with known values to show that a failed parse leaves the caller's token
    // alone, even when the message's own token was readable and only a later field, such as 1.5
    // for the count, was bad.
    TAnswerRequest request{"kept", 9, 9};
    EXPECT_FALSE(ParseAnswerRequest(c.Json, &request)) << c.Name;
    EXPECT_EQ(request.Token, "kept") << c.Name;
  }
  TClassScreen screen;
  std::string many = R"({"answered":0,"runLength":35,"correct":0,"errors":0,"finished":false,)"
                     R"("percent":0,"question":"q","answers":[)";
  // The comma goes before every answer but the first; the closing brackets are added in the call
  // below, so the text is complete JSON and its 20 answers are what is wrong with it.
  for (int k = 0; k < 20; ++k) many += std::string(k ? "," : "") + "\"a\"";
  EXPECT_FALSE(ParseScreen(many + "]}", &screen)) << "more answers than a screen shows";
  TRefusalReply refusal;
  EXPECT_FALSE(ParseRefusal(R"({"refusal":"madeUp","message":"x"})", &refusal));
}

}  // namespace

namespace {

// A run's secret is optional on the wire, so older programs on either side still talk.
TEST(ClassJson, ARunsSecretIsOptionalAndBounded) {
  // Exactly at the limit, this secret must be read; the "too long" case adds a single character to
  // it.
  const std::string bounded(kMaxRunSecretBytes, 'f');
  const struct {
    const char* Name;
    std::string Json;
    bool Read;
    std::string Secret;
  } joins[] = {
      {"an older launcher", R"({"code":"1","pupil":"И","class":"7Б","test":0})", true, ""},
      {"with a secret", R"({"code":"1","pupil":"И","class":"7Б","test":0,"secret":"ab"})", true,
       "ab"},
      {"the longest", R"({"code":"1","pupil":"И","class":"7Б","test":0,"secret":")" + bounded +
                          R"("})",
       true, bounded},
      {"too long", R"({"code":"1","pupil":"И","class":"7Б","test":0,"secret":")" + bounded +
                       R"(f"})",
       false, "kept"},
      {"a number", R"({"code":"1","pupil":"И","class":"7Б","test":0,"secret":5})", false, "kept"},
      {"null", R"({"code":"1","pupil":"И","class":"7Б","test":0,"secret":null})", false, "kept"},
  };
  for (const auto& c : joins) {
    TJoinRequest request;
    // The old value tells two outcomes apart: a message without a secret must clear it to empty,
    // while a refused message must leave it. A null counts as a wrong type, not as a missing key.
    request.Secret = "kept";
    EXPECT_EQ(ParseJoinRequest(c.Json, &request), c.Read) << c.Name;
    EXPECT_EQ(request.Secret, c.Secret) << c.Name;
  }
  TJoinRequest join;
  ASSERT_TRUE(ParseJoinRequest(JoinRequestJson({"1", "И", "7Б", 0, "cafe"}), &join));
  EXPECT_EQ(join.Secret, "cafe");
  EXPECT_EQ(JoinRequestJson({"1", "И", "7Б", 0}).find("secret"), std::string::npos)
      << "no secret, no key: an older server reads it as before";

  TJoinReply reply;
  ASSERT_TRUE(ParseJoinReply(JoinReplyJson({"tok", "Физика", {}, "cafe"}), &reply));
  EXPECT_EQ(reply.Secret, "cafe");
  // The same reply object still holds "cafe" from the parse above, so an empty secret afterwards
  // proves that it was cleared.
  ASSERT_TRUE(ParseJoinReply(JoinReplyJson({"tok", "Физика", {}}), &reply));
  EXPECT_TRUE(reply.Secret.empty()) << "an older server's reply";
}

}  // namespace
