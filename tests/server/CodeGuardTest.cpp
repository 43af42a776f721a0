// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/CodeGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

const TCodeGuard::TClock::time_point kStart = TCodeGuard::TClock::time_point{} + 1h;

// Tries a wrong code from a machine as long as it may; how many it was let try.
int GuessUntilRefused(TCodeGuard& guard, const std::string& host,
                      TCodeGuard::TClock::time_point now) {
  int tries = 0;
  for (int k = 0; k < 1000 && guard.MayTry(host, now); ++k) {
    guard.Wrong(host, now);
    ++tries;
  }
  return tries;
}

TEST(CodeGuardTest, OneMachineHasItsShareOfWrongCodes) {
  TCodeGuard guard;
  EXPECT_EQ(GuessUntilRefused(guard, "127.0.0.2", kStart), 10);
  EXPECT_TRUE(guard.MayTry("127.0.0.3", kStart)) << "another machine still may";
  EXPECT_EQ(GuessUntilRefused(guard, "127.0.0.2", kStart + 1min), 5) << "a minute's share";
  EXPECT_EQ(guard.WrongCodes(), 15);
  EXPECT_EQ(guard.Guessers(), 1u);
}

TEST(CodeGuardTest, AllMachinesTogetherHaveAShareAndKnownMachinesKeepTheirs) {
  TCodeGuard guard;
  guard.Right("127.0.0.9");  // a pupil's machine that joined before the guessing
  int tries = 0;
  for (int host = 0; host < 100; ++host) {
    tries += GuessUntilRefused(guard, "127.0.1." + std::to_string(host), kStart);
  }
  EXPECT_EQ(tries, 60);
  EXPECT_FALSE(guard.MayTry("127.0.0.5", kStart)) << "a new machine waits";
  EXPECT_TRUE(guard.MayTry("127.0.0.9", kStart)) << "a known machine goes on";
}

TEST(CodeGuardTest, GuessingFromThousandsOfAddressesTakesDays) {
  TCodeGuard guard;
  // 2,330 addresses, each trying once every ten seconds for a day.
  int64_t tries = 0;
  for (int second = 0; second < 24 * 3600; second += 10) {
    const auto now = kStart + std::chrono::seconds(second);
    for (int host = 0; host < 2330; ++host) {
      const std::string address = "127.0." + std::to_string(host / 250) + "." +
                                  std::to_string(host % 250 + 2);
      if (!guard.MayTry(address, now)) continue;
      guard.Wrong(address, now);
      ++tries;
    }
  }
  // At most the share of all: 30 a minute and a burst of 60, under 5 % of a million
  // codes a day.
  EXPECT_LE(tries, 60 + 30 * 24 * 60);
  EXPECT_GT(tries, 30 * 24 * 60 / 2) << "the share of all is given, not less";
}

}  // namespace
