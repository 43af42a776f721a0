// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/class/ClassClient.h"

// One answer as the pupil's screen showed it: the question, the answer clicked and,
// once it came, the verdict.
struct TSeenAnswer {
  std::string Question;
  std::string Chosen;
  bool Verdict = false;  // a verdict came
  bool Right = false;    // the verdict
};

// One run as the pupil lived it, and how it ended for the pupil.
struct TSeenRun {
  int32_t Test = 0;
  std::vector<TSeenAnswer> Answers;
  enum class TEnd { Open, Finished, RestartedByTeacher } End = TEnd::Open;
};

// A pupil of the soak: joins the class's tests in turn and answers their questions at a
// pupil's pace, through the pupil side's own client, retrying as the runner does while
// the server is away, and going on as the runner does when the teacher restarts the run.
// Keeps what its screen showed. Play runs in a
// thread of its own; the rest is read once it has returned.
class TSoakPupil {
 public:
  // The answer text that is right in every question of the kit.
  static constexpr char kRightText[] = "верно";

  TSoakPupil(int index, const std::string& address, const std::filesystem::path& pins,
             std::string code, int32_t tests, double speed);

  // Plays until end or stop, every wait bounded by end.
  void Play(std::chrono::steady_clock::time_point end, const std::atomic<bool>& stop);

  const std::string& Name() const { return name_; }
  const std::vector<TSeenRun>& Runs() const { return runs_; }
  // How often each thing happened ("unreachable", "restarted by the teacher", ...).
  const std::map<std::string, int>& Events() const { return events_; }
  // The first thing a pupil should never meet; empty when none.
  const std::string& Failure() const { return failure_; }

 private:
  void Lesson();
  // The call retried while the server cannot be reached; Unreachable only at the end.
  TCall Call(const char* path, const std::string& json);
  bool Join();
  void Answer();
  // Sleeps a span of the lesson's time, shortened by the speed; false at the end.
  bool Pause(double lessonSeconds);
  void Fail(const std::string& what);

  std::string name_;
  std::string address_;
  std::filesystem::path pins_;
  // Made in the pupil's own thread, where its replies arrive.
  std::unique_ptr<TClassClient> client_;
  std::string code_;
  int32_t tests_;
  double speed_;
  std::mt19937 random_;
  std::chrono::steady_clock::time_point end_{};
  const std::atomic<bool>* stop_ = nullptr;
  std::string token_;
  TClassScreen screen_;
  bool joined_ = false;
  int32_t test_ = 0;
  std::vector<TSeenRun> runs_;
  std::map<std::string, int> events_;
  std::string failure_;
};
