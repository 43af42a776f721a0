// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/StartProgram.h"
#include "kit/catalogue/BankChoice.h"
#include "platform/TextEncoding.h"

// How running a test went. Every outcome but Started has its message box.
enum class TRunOutcome {
  Started,
  NoFileName,         // no title selected, or the title has no file name
  CannotOpenBank,     // missing, not a regular file, or no access
  CannotWriteTests,   // tests.dat could not be written or replaced
  CannotStartRunner,  // no runner, or it would not start
};

struct TRunResult {
  TRunOutcome Outcome = TRunOutcome::NoFileName;
  int Index = -1;        // the row asked for
  std::string BankName;  // UTF-8, as the catalogue writes it (for CannotOpenBank)
};

// Starts a program in a directory with extra environment variables; the real one is
// StartProgram, tests give their own.
using TProgramStarter = std::function<bool(const std::filesystem::path& program,
                                           const std::filesystem::path& directory,
                                           const TEnvironment& extra)>;

struct TRunRequest {
  std::filesystem::path Directory;   // the kit: banks and tests.dat
  std::filesystem::path RunnerPath;  // empty when no runner was found
  int Index = -1;                    // the selected row, -1 when none
  const std::vector<std::string>* FileNames = nullptr;  // the catalogue's, as bytes
  TTextEncoding Encoding = TTextEncoding::Cp1251;      // the catalogue's
  TEnvironment Environment;                            // for the runner, besides ours
};

// Runs the test of a row: copies the row's bank to tests.dat byte for byte and starts
// the runner in the kit directory. Stops at the first failure, deleting tests.dat then,
// so no runner ever starts on a stale or missing bank; a bank named tests.dat itself
// cannot be opened.
TRunResult HandOffTest(const TRunRequest& request, const TProgramStarter& start = StartProgram);
