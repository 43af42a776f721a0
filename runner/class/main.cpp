// SPDX-License-Identifier: GPL-3.0-or-later
// quizrun-class: conducts a run of the class server, started by the launcher.
#include "runner/class/ClassApp.h"
#include "runner/ui/RunnerMain.h"

int main(int argc, char** argv) { return RunnerMain<TClassApp>(argc, argv); }
