// SPDX-License-Identifier: GPL-3.0-or-later
// quizrun: conducts a test from "tests.dat" in the current directory.
#include "runner/ui/MainApp.h"
#include "runner/ui/SessionEnd.h"

int main(int argc, char** argv) {
  int status = 0;
  int signal = 0;
  {
    TMainApp application("Zorvan", argc, argv);
    status = application.Run();
    signal = application.EndingSignal();
  }
  // The run is recorded and the window gone: the runner ends as the signal would.
  TSessionEnd::EndAsSignalled(signal);
  return status;
}
