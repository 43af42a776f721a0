// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "tools/quizcheck/Finding.h"

// One finding a test expects: where, how grave, and words its text must hold.
struct TExpectedFinding {
  std::string File;
  int Line = 1;
  TLevel Level = TLevel::Error;
  std::vector<std::string> Words;
};

// The findings without the notes.
std::vector<TFinding> WithoutNotes(const std::vector<TFinding>& findings);

// Expects exactly these findings, notes aside, in this order; names the row and lists
// every finding when they differ.
void ExpectFindings(const std::string& row, const std::vector<TFinding>& findings,
                    const std::vector<TExpectedFinding>& expected);
