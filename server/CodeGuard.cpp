// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/CodeGuard.h"

#include <algorithm>

namespace {

// Machines remembered for their share of wrong codes and known as right; a class has a
// few dozen. Past this many the oldest shares are forgotten, which the share of all
// makes up for.
constexpr size_t kMaxHosts = 4096;
constexpr size_t kMaxGuessersTold = 100000;

}  // namespace

double TCodeGuard::TBucket::Level(double perMinute, TClock::time_point now) {
  const double burst = 2 * perMinute;
  if (!Started) {
    Tokens = burst;
    Started = true;
  } else {
    const double minutes = std::chrono::duration<double>(now - Last).count() / 60;
    if (minutes > 0) Tokens = std::min(burst, Tokens + minutes * perMinute);
  }
  Last = now;
  return Tokens;
}

bool TCodeGuard::MayTry(const std::string& host, TClock::time_point now) {
  const auto found = hosts_.find(host);
  if (found != hosts_.end() && found->second.Level(kCodeGuessesPerAddress, now) < 1) return false;
  return known_.count(host) > 0 || all_.Level(kCodeGuessesInAll, now) >= 1;
}

void TCodeGuard::Wrong(const std::string& host, TClock::time_point now) {
  if (hosts_.size() >= kMaxHosts && !hosts_.count(host)) hosts_.erase(hosts_.begin());
  TBucket& mine = hosts_[host];
  mine.Level(kCodeGuessesPerAddress, now);
  mine.Tokens = std::max(0.0, mine.Tokens - 1);
  all_.Level(kCodeGuessesInAll, now);
  all_.Tokens = std::max(0.0, all_.Tokens - 1);
  ++wrong_;
  if (guessers_.size() < kMaxGuessersTold) guessers_.insert(host);
}

void TCodeGuard::Right(const std::string& host) {
  if (known_.size() < kMaxHosts) known_.insert(host);
}
