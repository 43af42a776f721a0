// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FailureReport.h"

// The runner's exit status after a reported failure.
constexpr int kFailureStatus = -1;

// Shows the report of a platform failure and returns the status the runner then ends
// with. Start-up returns it from Run; a command hands it to the message loop's exit.
int ReportRunnerFailure(const TPlatformFailure& failure);
