// SPDX-License-Identifier: GPL-3.0-or-later
// quizrun: conducts a test from "tests.dat" in the current directory.
#include "runner/ui/MainApp.h"
#include "runner/ui/RunnerMain.h"

int main(int argc, char** argv) { return RunnerMain<TMainApp>(argc, argv); }
