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
  struct TBucket {
    double Tokens = 0;
    TClock::time_point Last{};
    bool Started = false;
    double Level(double perMinute, TClock::time_point now);
  };

  std::map<std::string, TBucket> hosts_;
  TBucket all_;
  std::set<std::string> known_;
  std::set<std::string> guessers_;
  int64_t wrong_ = 0;
};
