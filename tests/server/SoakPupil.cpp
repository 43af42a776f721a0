// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/server/SoakPupil.h"

#include <algorithm>
#include <thread>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"

namespace {

// As the runner: each call waits this long, and is tried again this soon.
constexpr int kCallTimeoutMs = 2000;
constexpr auto kRetry = std::chrono::milliseconds(300);
// A pupil's pace, in seconds of the lesson: reading a question and choosing, and
// looking at the results before the next test.
constexpr double kThinkLeast = 8;
constexpr double kThinkMost = 40;
constexpr double kResultsLeast = 30;
constexpr double kResultsMost = 120;
// The share of right answers.
constexpr double kRightShare = 0.7;

}  // namespace

// The index counts from 0 and the name from 1. The first test is spread over the class: with 3
// tests, index 4 is "Ученик 5" and starts at test 1. So tests must be above 0, and speed too, as
// Pause divides by it.
TSoakPupil::TSoakPupil(int index, const std::string& address, const std::filesystem::path& pins,
                       std::string code, int32_t tests, double speed)
    : name_("Ученик " + std::to_string(index + 1)),
      address_(address),
      pins_(pins),
      code_(std::move(code)),
      tests_(tests),
      speed_(speed),
      random_(std::random_device{}()),
      test_(index % tests) {}

// Sets end_ and stop_ before Lesson, since Pause and Call read both. Only the address of stop is
// kept, so the flag must outlive the call.
void TSoakPupil::Play(std::chrono::steady_clock::time_point end, const std::atomic<bool>& stop) {
  end_ = end;
  stop_ = &stop;
  client_ = std::make_unique<TClassClient>(address_, pins_);
  Lesson();
  client_.reset();
}

void TSoakPupil::Lesson() {
  // Pupils come in one by one, not all in the same instant.
  if (!Pause(std::uniform_real_distribution<double>(0, 20)(random_))) return;
  // Pause(0) sleeps for nothing and just tells whether the lesson still goes on. Each turn takes
  // one step: join, leave a finished run, or think and answer. A failed Join needs no handling
  // here, because either failure_ is set or the time is up.
  while (failure_.empty() && Pause(0)) {
    if (!joined_) {
      if (!Join()) continue;
    } else if (screen_.Finished) {
      // There is a run to close here, as Join adds one whenever it sets joined_.
      runs_.back().End = TSeenRun::TEnd::Finished;
      joined_ = false;
      test_ = (test_ + 1) % tests_;
      Pause(std::uniform_real_distribution<double>(kResultsLeast, kResultsMost)(random_));
    } else if (Pause(std::uniform_real_distribution<double>(kThinkLeast, kThinkMost)(random_))) {
      Answer();
    }
  }
}

// Lesson time is divided by the speed: 40 seconds at speed 20 is a real sleep of 2. The sleep is
// cut at end_ and taken in slices of at most 100 ms, so that a stop is noticed soon.
bool TSoakPupil::Pause(double lessonSeconds) {
  const auto until =
      std::min(end_, std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(lessonSeconds / speed_)));
  while (!*stop_ && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
  }
  return !*stop_ && std::chrono::steady_clock::now() < end_;
}

void TSoakPupil::Fail(const std::string& what) {
  if (failure_.empty()) failure_ = name_ + ": " + what;
}

// Any result other than Unreachable goes back at once, refusals included; judging them is the
// caller's task. The end is checked after a failed try, so at least one try is made even when time
// has run out.
TCall TSoakPupil::Call(const char* path, const std::string& json) {
  while (true) {
    TCall call = client_->Post(path, json, kCallTimeoutMs);
    if (call.Result != TCallResult::Unreachable) return call;
    ++events_["unreachable"];
    std::this_thread::sleep_for(kRetry);
    if (*stop_ || std::chrono::steady_clock::now() >= end_) return call;
  }
}

bool TSoakPupil::Join() {
  TJoinRequest request;
  request.Code = code_;
  request.Pupil = name_;
  request.Class = "7Б";
  request.Test = test_;
  const TCall call = Call(kRouteJoin, JoinRequestJson(request));
  TJoinReply reply;
  if (call.Result == TCallResult::Unreachable) return false;
  if (call.Result != TCallResult::Ok || !ParseJoinReply(call.Body, &reply)) {
    Fail("join refused: " + call.Refusal.Message);
    return false;
  }
  token_ = reply.Token;
  screen_ = reply.Screen;
  joined_ = true;
  runs_.push_back({test_, {}, TSeenRun::TEnd::Open});
  ++events_["joined"];
  return true;
}

void TSoakPupil::Answer() {
  if (screen_.Answers.empty()) {
    Fail("a question with no answers on screen");
    return;
  }
  const auto right = std::find(screen_.Answers.begin(), screen_.Answers.end(), kRightText);
  int32_t slot = std::uniform_int_distribution<int32_t>(
      0, static_cast<int32_t>(screen_.Answers.size()) - 1)(random_);
  // The random slot drawn above may hit the right answer as well. With four answers the chance of
  // a right one is 0.7 + 0.3 / 4 = 0.775, not 0.7.
  if (right != screen_.Answers.end() && std::bernoulli_distribution(kRightShare)(random_)) {
    slot = static_cast<int32_t>(right - screen_.Answers.begin());
  }
  TSeenRun& run = runs_.back();
  // Noted before the call, so an answer whose reply never came stays in the run with Verdict
  // false.
  run.Answers.push_back({screen_.Question, screen_.Answers[slot], false, false});
  const TCall call = Call(kRouteAnswer, AnswerRequestJson({token_, screen_.Answered, slot}));
  if (call.Result == TCallResult::Unreachable) return;  // the lesson is over
  TAnswerReply reply;
  if (call.Result == TCallResult::Ok && ParseAnswerReply(call.Body, &reply)) {
    run.Answers.back().Verdict = true;
    run.Answers.back().Right = reply.Right;
    screen_ = reply.Screen;
    return;
  }
  switch (call.Refusal.Refusal) {
    case TRefusal::RestartAllowed: {
      // As the runner does: the restart with the old token begins the new run.
      ++events_["restarted by the teacher"];
      // Set while run still refers into runs_: the push_back below may move the vector's elements,
      // and run must not be used after it.
      run.End = TSeenRun::TEnd::RestartedByTeacher;
      const TCall restarted = Call(kRouteRestart, TokenRequestJson({token_}));
      TJoinReply joined;
      // Cleared before the replies are looked at, so that a restart that fails leaves the pupil
      // outside a run.
      joined_ = false;
      if (restarted.Result == TCallResult::Unreachable) return;
      if (restarted.Result != TCallResult::Ok || !ParseJoinReply(restarted.Body, &joined)) {
        Fail("restart refused: " + restarted.Refusal.Message);
        return;
      }
      token_ = joined.Token;
      screen_ = joined.Screen;
      joined_ = true;
      runs_.push_back({test_, {}, TSeenRun::TEnd::Open});
      return;
    }
    case TRefusal::UnknownToken:
      // A restarted server keeps the lesson's runs: their tokens act on.
      Fail("the server forgot the run: " + call.Refusal.Message);
      return;
    default:
      Fail("answer refused: " + call.Refusal.Message);
  }
}
