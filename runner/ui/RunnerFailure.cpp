// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/ui/RunnerFailure.h"

// Passes on just the failure's number; the status is the same for every failure.
int ReportRunnerFailure(const TPlatformFailure& failure) {
  ReportFailure(failure.Number());
  return kFailureStatus;
}
