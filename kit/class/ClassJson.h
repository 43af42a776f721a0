// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "kit/class/ClassMessages.h"

// The JSON form of the class messages, one object a message:
//
//   hello reply    = {"class": string}             (the first contact; needs no code)
//   tests request  = {"code": string}
//   tests reply    = {"tests": [{"id": int, "title": string}, ...]}
//   join request   = {"code": string, "pupil": string, "class": string, "test": int,
//                     "secret": string}      (secret optional, at most kMaxRunSecretBytes)
//   join reply     = {"token": string, "title": string, "screen": screen,
//                     "secret": string}      (secret optional; also the restart reply)
//   answer request = {"token": string, "answered": int, "slot": int}
//   answer reply   = {"right": bool, "screen": screen}
//   token request  = {"token": string}            (screen, restart, leave, mistakes)
//   mistakes reply = {"mistakes": [{"question": string, "chosen": string,
//                     "correct": string}, ...]}
//   screen         = {"answered": int, "runLength": int, "correct": int, "errors": int,
//                     "finished": bool, "percent": int, "question": string,
//                     "answers": [string, ...]}
//   refusal        = {"refusal": string, "message": string}
//
// A reader takes only an object of the right keys and types (unknown keys are
// skipped), at most kMaxMessageBytes long (a mistakes reply, a run's worth of questions,
// at most kMaxMistakesBytes); anything else is refused with false and
// the message left as it was given.

// The largest message either side reads: a question and four answers of a bank line
// each, many times over.
constexpr size_t kMaxMessageBytes = 64 * 1024;
constexpr size_t kMaxMistakesBytes = 35 * kMaxMessageBytes;

bool ParseTestsRequest(std::string_view json, std::string* code);
bool ParseJoinRequest(std::string_view json, TJoinRequest* request);
bool ParseAnswerRequest(std::string_view json, TAnswerRequest* request);
bool ParseTokenRequest(std::string_view json, TTokenRequest* request);

bool ParseHelloReply(std::string_view json, std::string* className);
bool ParseTestsReply(std::string_view json, TTestsReply* reply);
bool ParseJoinReply(std::string_view json, TJoinReply* reply);
bool ParseAnswerReply(std::string_view json, TAnswerReply* reply);
bool ParseScreen(std::string_view json, TClassScreen* screen);
bool ParseRefusal(std::string_view json, TRefusalReply* reply);
bool ParseMistakesReply(std::string_view json, TMistakesReply* reply);

std::string TestsRequestJson(const std::string& code);
std::string JoinRequestJson(const TJoinRequest& request);
std::string AnswerRequestJson(const TAnswerRequest& request);
std::string TokenRequestJson(const TTokenRequest& request);

std::string HelloReplyJson(const std::string& className);
std::string TestsReplyJson(const TTestsReply& reply);
std::string JoinReplyJson(const TJoinReply& reply);
std::string AnswerReplyJson(const TAnswerReply& reply);
std::string ScreenJson(const TClassScreen& screen);
std::string RefusalJson(TRefusal refusal);
std::string MistakesReplyJson(const TMistakesReply& reply);

// The name of a refusal on the wire ("wrongCode", ...); None for a name not known.
const char* RefusalName(TRefusal refusal);
TRefusal RefusalNamed(std::string_view name);
