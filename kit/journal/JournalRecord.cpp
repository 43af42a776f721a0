#include "kit/journal/JournalRecord.h"

#include <cmath>
#include <cstdio>

#include "platform/TextEncoding.h"

std::string JsonString(const std::string& utf8) {
  const std::string text = IsValidUtf8(utf8) ? utf8 : DecodeText(utf8, TTextEncoding::Utf8);
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string JsonSeconds(double seconds) {
  if (!(seconds > 0)) return "0";  // NaN too
  const long long tenths = std::llround(seconds * 10);
  std::string out = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    out += '.';
    out += std::to_string(tenths % 10);
  }
  return out;
}

std::string RecordJson(const TJournalRecord& record) {
  std::string out = "{\n";
  const auto field = [&out](const char* key, const std::string& json) {
    out += "  \"";
    out += key;
    out += "\": ";
    out += json;
    out += ",\n";
  };
  field("version", std::to_string(record.Version));
  field("pupil", JsonString(record.Pupil));
  field("class", JsonString(record.Class));
  field("test", JsonString(record.Test));
  field("user", JsonString(record.User));
  field("host", JsonString(record.Host));
  field("bank_sha256", JsonString(record.BankSha256));
  field("bank_size", std::to_string(record.BankSize));
  field("started", JsonString(record.Started));
  field("finished", JsonString(record.Finished));
  field("status", JsonString(record.Status));
  field("answered", std::to_string(record.Answered));
  field("correct", std::to_string(record.Correct));
  field("errors", std::to_string(record.Errors));
  field("percent", std::to_string(record.Percent));
  out += "  \"answers\": [";
  for (size_t i = 0; i < record.Answers.size(); ++i) {
    const TJournalAnswer& answer = record.Answers[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"question\": " + JsonString(answer.Question) +
           ", \"correct_answer\": " + JsonString(answer.CorrectAnswer) +
           ", \"chosen\": " + JsonString(answer.Chosen) +
           ", \"right\": " + (answer.Right ? "true" : "false") +
           ", \"seconds\": " + JsonSeconds(answer.Seconds) + "}";
  }
  out += record.Answers.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}
