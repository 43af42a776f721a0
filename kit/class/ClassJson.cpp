// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/class/ClassJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <limits>

namespace {

// The screen never shows more answers than this; a message with more is not ours.
constexpr qsizetype kMaxAnswers = 16;

bool ReadObject(std::string_view json, QJsonObject* object, size_t maxBytes = kMaxMessageBytes) {
  if (json.size() > maxBytes) return false;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
  *object = document.object();
  return true;
}

bool GetString(const QJsonObject& object, const char* key, std::string* out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isString()) return false;
  *out = value.toString().toStdString();
  return true;
}

// A whole number that fits 32 bits; JSON numbers are doubles.
bool GetInt(const QJsonObject& object, const char* key, int32_t* out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  if (!(number >= std::numeric_limits<int32_t>::min() &&
        number <= std::numeric_limits<int32_t>::max()) ||
      number != static_cast<double>(static_cast<int32_t>(number))) {
    return false;
  }
  *out = static_cast<int32_t>(number);
  return true;
}

// A key that older programs do not send: absent is empty, present must be a string of at
// most maxBytes.
bool GetOptionalString(const QJsonObject& object, const char* key, size_t maxBytes,
                       std::string* out) {
  if (!object.contains(QLatin1String(key))) return true;
  std::string read;
  if (!GetString(object, key, &read) || read.size() > maxBytes) return false;
  *out = std::move(read);
  return true;
}

bool GetBool(const QJsonObject& object, const char* key, bool* out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isBool()) return false;
  *out = value.toBool();
  return true;
}

QString Text(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Write(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool ScreenFrom(const QJsonObject& object, TClassScreen* out) {
  TClassScreen screen;
  if (!GetInt(object, "answered", &screen.Answered) ||
      !GetInt(object, "runLength", &screen.RunLength) ||
      !GetInt(object, "correct", &screen.Correct) || !GetInt(object, "errors", &screen.Errors) ||
      !GetBool(object, "finished", &screen.Finished) ||
      !GetInt(object, "percent", &screen.Percent) ||
      !GetString(object, "question", &screen.Question)) {
    return false;
  }
  const QJsonValue answers = object.value(QLatin1String("answers"));
  if (!answers.isArray() || answers.toArray().size() > kMaxAnswers) return false;
  for (const QJsonValue& answer : answers.toArray()) {
    if (!answer.isString()) return false;
    screen.Answers.push_back(answer.toString().toStdString());
  }
  *out = std::move(screen);
  return true;
}

QJsonObject ScreenObject(const TClassScreen& screen) {
  QJsonArray answers;
  for (const std::string& answer : screen.Answers) answers.append(Text(answer));
  return {{"answered", screen.Answered},       {"runLength", screen.RunLength},
          {"correct", screen.Correct},         {"errors", screen.Errors},
          {"finished", screen.Finished},       {"percent", screen.Percent},
          {"question", Text(screen.Question)}, {"answers", answers}};
}

struct TRefusalName {
  TRefusal Refusal;
  const char* Name;
};

constexpr TRefusalName kRefusalNames[] = {
    {TRefusal::BadRequest, "badRequest"},     {TRefusal::WrongCode, "wrongCode"},
    {TRefusal::UnknownTest, "unknownTest"},   {TRefusal::NoName, "noName"},
    {TRefusal::NotAccepting, "notAccepting"}, {TRefusal::UnknownToken, "unknownToken"},
    {TRefusal::TooFast, "tooFast"},           {TRefusal::BadAnswer, "badAnswer"},
    {TRefusal::RunClosed, "runClosed"},       {TRefusal::MistakesClosed, "mistakesClosed"},
    {TRefusal::NeedsLeave, "needsLeave"},     {TRefusal::CannotSave, "cannotSave"},
    {TRefusal::TooManyCodes, "tooManyCodes"}, {TRefusal::RunElsewhere, "runElsewhere"},
    {TRefusal::RunMoved, "runMoved"},         {TRefusal::RestartAllowed, "restartAllowed"},
    {TRefusal::LessonEnded, "lessonEnded"},
};

}  // namespace

bool ParseTestsRequest(std::string_view json, std::string* code) {
  QJsonObject object;
  std::string read;
  if (!ReadObject(json, &object) || !GetString(object, "code", &read)) return false;
  *code = std::move(read);
  return true;
}

bool ParseJoinRequest(std::string_view json, TJoinRequest* request) {
  QJsonObject object;
  TJoinRequest read;
  if (!ReadObject(json, &object) || !GetString(object, "code", &read.Code) ||
      !GetString(object, "pupil", &read.Pupil) || !GetString(object, "class", &read.Class) ||
      !GetInt(object, "test", &read.Test) ||
      !GetOptionalString(object, "secret", kMaxRunSecretBytes, &read.Secret)) {
    return false;
  }
  *request = std::move(read);
  return true;
}

bool ParseAnswerRequest(std::string_view json, TAnswerRequest* request) {
  QJsonObject object;
  TAnswerRequest read;
  if (!ReadObject(json, &object) || !GetString(object, "token", &read.Token) ||
      !GetInt(object, "answered", &read.Answered) || !GetInt(object, "slot", &read.Slot)) {
    return false;
  }
  *request = std::move(read);
  return true;
}

bool ParseTokenRequest(std::string_view json, TTokenRequest* request) {
  QJsonObject object;
  TTokenRequest read;
  if (!ReadObject(json, &object) || !GetString(object, "token", &read.Token)) return false;
  *request = std::move(read);
  return true;
}

bool ParseHelloReply(std::string_view json, std::string* className) {
  QJsonObject object;
  std::string read;
  if (!ReadObject(json, &object) || !GetString(object, "class", &read)) return false;
  *className = std::move(read);
  return true;
}

bool ParseTestsReply(std::string_view json, TTestsReply* reply) {
  QJsonObject object;
  if (!ReadObject(json, &object)) return false;
  const QJsonValue tests = object.value(QLatin1String("tests"));
  if (!tests.isArray()) return false;
  TTestsReply read;
  for (const QJsonValue& value : tests.toArray()) {
    TClassTest test;
    if (!value.isObject() || !GetInt(value.toObject(), "id", &test.Id) ||
        !GetString(value.toObject(), "title", &test.Title)) {
      return false;
    }
    read.Tests.push_back(std::move(test));
  }
  *reply = std::move(read);
  return true;
}

bool ParseJoinReply(std::string_view json, TJoinReply* reply) {
  QJsonObject object;
  TJoinReply read;
  if (!ReadObject(json, &object) || !GetString(object, "token", &read.Token) ||
      !GetString(object, "title", &read.Title) ||
      !object.value(QLatin1String("screen")).isObject() ||
      !ScreenFrom(object.value(QLatin1String("screen")).toObject(), &read.Screen) ||
      !GetOptionalString(object, "secret", kMaxRunSecretBytes, &read.Secret)) {
    return false;
  }
  *reply = std::move(read);
  return true;
}

bool ParseAnswerReply(std::string_view json, TAnswerReply* reply) {
  QJsonObject object;
  TAnswerReply read;
  if (!ReadObject(json, &object) || !GetBool(object, "right", &read.Right) ||
      !object.value(QLatin1String("screen")).isObject() ||
      !ScreenFrom(object.value(QLatin1String("screen")).toObject(), &read.Screen)) {
    return false;
  }
  *reply = std::move(read);
  return true;
}

bool ParseMistakesReply(std::string_view json, TMistakesReply* reply) {
  QJsonObject object;
  if (!ReadObject(json, &object, kMaxMistakesBytes)) return false;
  const QJsonValue mistakes = object.value(QLatin1String("mistakes"));
  if (!mistakes.isArray()) return false;
  TMistakesReply read;
  for (const QJsonValue& value : mistakes.toArray()) {
    TClassMistake mistake;
    if (!value.isObject() || !GetString(value.toObject(), "question", &mistake.Question) ||
        !GetString(value.toObject(), "chosen", &mistake.Chosen) ||
        !GetString(value.toObject(), "correct", &mistake.CorrectAnswer)) {
      return false;
    }
    read.Mistakes.push_back(std::move(mistake));
  }
  *reply = std::move(read);
  return true;
}

std::string MistakesReplyJson(const TMistakesReply& reply) {
  QJsonArray mistakes;
  for (const TClassMistake& mistake : reply.Mistakes) {
    mistakes.append(QJsonObject{{"question", Text(mistake.Question)},
                                {"chosen", Text(mistake.Chosen)},
                                {"correct", Text(mistake.CorrectAnswer)}});
  }
  return Write({{"mistakes", mistakes}});
}

bool ParseScreen(std::string_view json, TClassScreen* screen) {
  QJsonObject object;
  return ReadObject(json, &object) && ScreenFrom(object, screen);
}

bool ParseRefusal(std::string_view json, TRefusalReply* reply) {
  QJsonObject object;
  std::string name;
  TRefusalReply read;
  if (!ReadObject(json, &object) || !GetString(object, "refusal", &name) ||
      !GetString(object, "message", &read.Message)) {
    return false;
  }
  read.Refusal = RefusalNamed(name);
  if (read.Refusal == TRefusal::None) return false;
  *reply = std::move(read);
  return true;
}

std::string TestsRequestJson(const std::string& code) { return Write({{"code", Text(code)}}); }

std::string JoinRequestJson(const TJoinRequest& request) {
  QJsonObject object{{"code", Text(request.Code)},
                     {"pupil", Text(request.Pupil)},
                     {"class", Text(request.Class)},
                     {"test", request.Test}};
  if (!request.Secret.empty()) object.insert("secret", Text(request.Secret));
  return Write(object);
}

std::string AnswerRequestJson(const TAnswerRequest& request) {
  return Write(
      {{"token", Text(request.Token)}, {"answered", request.Answered}, {"slot", request.Slot}});
}

std::string TokenRequestJson(const TTokenRequest& request) {
  return Write({{"token", Text(request.Token)}});
}

std::string HelloReplyJson(const std::string& className) {
  return Write({{"class", Text(className)}});
}

std::string TestsReplyJson(const TTestsReply& reply) {
  QJsonArray tests;
  for (const TClassTest& test : reply.Tests) {
    tests.append(QJsonObject{{"id", test.Id}, {"title", Text(test.Title)}});
  }
  return Write({{"tests", tests}});
}

std::string JoinReplyJson(const TJoinReply& reply) {
  QJsonObject object{{"token", Text(reply.Token)},
                     {"title", Text(reply.Title)},
                     {"screen", ScreenObject(reply.Screen)}};
  if (!reply.Secret.empty()) object.insert("secret", Text(reply.Secret));
  return Write(object);
}

std::string AnswerReplyJson(const TAnswerReply& reply) {
  return Write({{"right", reply.Right}, {"screen", ScreenObject(reply.Screen)}});
}

std::string ScreenJson(const TClassScreen& screen) { return Write(ScreenObject(screen)); }

std::string RefusalJson(TRefusal refusal) {
  return Write(
      {{"refusal", RefusalName(refusal)}, {"message", QString::fromUtf8(RefusalText(refusal))}});
}

const char* RefusalName(TRefusal refusal) {
  for (const TRefusalName& entry : kRefusalNames) {
    if (entry.Refusal == refusal) return entry.Name;
  }
  return "";
}

TRefusal RefusalNamed(std::string_view name) {
  for (const TRefusalName& entry : kRefusalNames) {
    if (name == entry.Name) return entry.Refusal;
  }
  return TRefusal::None;
}
