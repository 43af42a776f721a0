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

double TMinuteShare::Left(TClock::time_point now) {
  if (started_) {
    const double minutes = std::chrono::duration<double>(now - last_).count() / 60;
    if (minutes > 0) tokens_ = std::min(burst_, tokens_ + minutes * perMinute_);
  }
  started_ = true;
  last_ = now;
  return tokens_;
}

bool TMinuteShare::Take(TClock::time_point now) {
  if (Left(now) < 1) return false;
  tokens_ -= 1;
  return true;
}

void TMinuteShare::Spend(TClock::time_point now) { Take(now); }

bool TCodeGuard::MayTry(const std::string& host, TClock::time_point now) {
  const auto found = hosts_.find(host);
  if (found != hosts_.end() && found->second.Left(now) < 1) return false;
  return known_.count(host) > 0 || all_.Left(now) >= 1;
}

void TCodeGuard::Wrong(const std::string& host, TClock::time_point now) {
  if (hosts_.size() >= kMaxHosts && !hosts_.count(host)) hosts_.erase(hosts_.begin());
  hosts_.try_emplace(host, kCodeGuessesPerAddress, 2 * kCodeGuessesPerAddress)
      .first->second.Spend(now);
  all_.Spend(now);
  ++wrong_;
  if (guessers_.size() < kMaxGuessersTold) guessers_.insert(host);
}

void TCodeGuard::Right(const std::string& host) {
  if (known_.size() < kMaxHosts) known_.insert(host);
}
