// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// True in CI (CI=true), where scripts/setup has installed every program and module the
// tests use and scripts/test has started the X server: there a missing one is a fault
// of the set-up, and a skipped test would hide it.
inline bool RunsInCi() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

// Ends the test when `present` is false: skipped on a developer's machine, failed in
// CI, naming what is missing either way.
#define QUIZKIT_SKIP_OR_FAIL_WITHOUT(present, what)                      \
  do {                                                                     \
    if (!(present)) {                                                      \
      if (RunsInCi()) {                                                    \
        FAIL() << "missing in CI: " << what << " (scripts/setup installs it)"; \
      } else {                                                             \
        GTEST_SKIP() << what << " is missing (scripts/setup installs it)"; \
      }                                                                    \
    }                                                                      \
  } while (0)
