// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "runner/ui/SessionEnd.h"

// A runner's main(): the application of type TApp runs the test, and the program ends
// with its status, or as the signal that ended the session would end it.
template <class TApp>
int RunnerMain(int argc, char** argv) {
  int status = 0;
  int signal = 0;
  {
    TApp application("Zorvan", argc, argv);
    status = application.Run();
    signal = application.EndingSignal();
  }
  // The run is recorded and the window gone: the runner ends as the signal would.
  TSessionEnd::EndAsSignalled(signal);
  return status;
}
