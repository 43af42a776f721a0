// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>

// Wrong class codes a server takes: kCodeGuessesPerAddress a minute from one machine,
// and kCodeGuessesInAll a minute from every machine together, each with a burst of twice
// that. Past the share of all, no machine may try a code (the answer would tell a
// guesser), but for machines that gave the right code before. So guessing one of a
// million codes takes about half a million tries, at least eleven days, however many
// addresses a guesser has. Plain state, driven by calls with the time.
constexpr double kCodeGuessesPerAddress = 5;
constexpr double kCodeGuessesInAll = 30;
// New seats one machine may make: a pupil takes a few tests a lesson, not dozens.
constexpr double kNewSeatsPerAddress = 1;
constexpr double kNewSeatsBurst = 20;

// A share of so many a minute, with a burst: full at first, refilled as time goes.
class TMinuteShare {
 public:
  using TClock = std::chrono::steady_clock;
  TMinuteShare(double perMinute, double burst)
      : perMinute_(perMinute), tokens_(burst), burst_(burst) {}
  // What is left now.
  double Left(TClock::time_point now);
  // Takes one if one is left.
  bool Take(TClock::time_point now);
  // Takes one, or nothing when none is left.
  void Spend(TClock::time_point now);

 private:
  double perMinute_;
  double tokens_;
  double burst_;
  TClock::time_point last_{};
  bool started_ = false;
};

class TCodeGuard {
 public:
  using TClock = std::chrono::steady_clock;

  // Whether a machine may have a code checked now.
  bool MayTry(const std::string& host, TClock::time_point now);
  // A code from the machine was wrong: it counts against the machine's share and all's.
  void Wrong(const std::string& host, TClock::time_point now);
  // The machine gave the right code: from now on only its own share limits it.
  void Right(const std::string& host);

  // Wrong codes so far, and from how many machines, for the teacher.
  int64_t WrongCodes() const { return wrong_; }
  size_t Guessers() const { return guessers_.size(); }

 private:
  std::map<std::string, TMinuteShare> hosts_;
  TMinuteShare all_{kCodeGuessesInAll, 2 * kCodeGuessesInAll};
  std::set<std::string> known_;
  std::set<std::string> guessers_;
  int64_t wrong_ = 0;
};
