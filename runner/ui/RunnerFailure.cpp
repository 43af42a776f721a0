#include "runner/ui/RunnerFailure.h"

int ReportRunnerFailure(const TPlatformFailure& failure) {
  ReportFailure(failure.Number());
  return kFailureStatus;
}
