// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/JournalRecord.h"

#include <cmath>
#include <cstdio>

#include "platform/JsonString.h"

// Writes a journal record out as JSON text with its keys in a fixed order. RecordJson puts the
// record's own fields first and the answers last, one line for each, which AppendAnswerJson fills
// in with JsonSeconds for the time taken. Text goes through JsonString, while numbers and truth
// values are put in bare. The counts and the percent are written as the record holds them, not
// worked out from the answers.
std::string JsonSeconds(double seconds) {
  if (!(seconds > 0)) return "0";  // NaN too
  // The limit comes before the rounding, so an infinite time ends here too and never reaches
  // llround.
  if (seconds > kMaxAnswerSeconds) seconds = kMaxAnswerSeconds;
  // Whole tenths avoid a decimal comma from the locale: 12.34 becomes 123 and "12.3", 12.96
  // becomes 130 and "13".
  const long long tenths = std::llround(seconds * 10);
  std::string out = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    out += '.';
    out += std::to_string(tenths % 10);
  }
  return out;
}

namespace {

// One answer of a record, as one line of JSON.
void AppendAnswerJson(const TJournalAnswer& answer, std::string* out) {
  *out += "{";
  const auto member = [out](TAnswerKey key, const std::string& json) {
    // Only the question goes without a comma before it, so it must stay the first member written.
    if (key != kKeyQuestion) *out += ", ";
    *out += "\"";
    *out += kAnswerKeys[key];
    *out += "\": ";
    *out += json;
  };
  member(kKeyQuestion, JsonString(answer.Question));
  member(kKeyCorrectAnswer, JsonString(answer.CorrectAnswer));
  member(kKeyChosen, JsonString(answer.Chosen));
  member(kKeyRight, answer.Right ? "true" : "false");
  member(kKeySeconds, JsonSeconds(answer.Seconds));
  // A count of zero or less leaves the key out. The key comes from the table of optional keys,
  // which member does not use.
  if (answer.AnswerCount > 0) {
    *out += ", \"";
    *out += kOptionalAnswerKeys[kKeyAnswerCount];
    *out += "\": " + std::to_string(answer.AnswerCount);
  }
  *out += "}";
}

}  // namespace

std::string RecordJson(const TJournalRecord& record) {
  std::string out = "{\n";
  // Each field ends with a comma, which is valid JSON only because the answers always follow as
  // the last member.
  const auto field = [&out](TRecordKey key, const std::string& json) {
    out += "  \"";
    out += kRecordKeys[key];
    out += "\": ";
    out += json;
    out += ",\n";
  };
  field(kKeyVersion, std::to_string(record.Version));
  field(kKeyPupil, JsonString(record.Pupil));
  field(kKeyClass, JsonString(record.Class));
  field(kKeyTest, JsonString(record.Test));
  field(kKeyUser, JsonString(record.User));
  field(kKeyHost, JsonString(record.Host));
  field(kKeyBankSha256, JsonString(record.BankSha256));
  field(kKeyBankSize, std::to_string(record.BankSize));
  field(kKeyStarted, JsonString(record.Started));
  field(kKeyFinished, JsonString(record.Finished));
  field(kKeyStatus, JsonString(record.Status));
  field(kKeyAnswered, std::to_string(record.Answered));
  field(kKeyCorrect, std::to_string(record.Correct));
  field(kKeyErrors, std::to_string(record.Errors));
  field(kKeyPercent, std::to_string(record.Percent));
  const auto optional = [&out](TOptionalRecordKey key, int32_t value) {
    // A negative value means there is nothing to write, while 0 is a value and is written.
    if (value < 0) return;
    out += "  \"";
    out += kOptionalRecordKeys[key];
    out += "\": ";
    out += std::to_string(value);
    out += ",\n";
  };
  optional(kKeyShownQuestion, record.ShownQuestion);
  optional(kKeyShownSlot, record.ShownSlot);
  optional(kKeyShownOrder, record.ShownOrder);
  optional(kKeyMistakesShown, record.MistakesShown);
  optional(kKeyLesson, record.Lesson);
  optional(kKeyLessonRun, record.LessonRun);
  out += "  \"";
  out += kRecordKeys[kKeyAnswers];
  out += "\": [";
  for (size_t i = 0; i < record.Answers.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    AppendAnswerJson(record.Answers[i], &out);
  }
  // Without answers the list closes at once as "[]"; otherwise the last answer's line still needs
  // its line feed before the bracket.
  out += record.Answers.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}
