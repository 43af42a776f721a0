// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

// The environment variable that names a journal directory outside the kit.
constexpr char kResultsVariable[] = "QUIZKIT_RESULTS";
// The kit's own journal directory, found in any letter case.
constexpr char kResultsDirectoryName[] = "results";

// Where the results journal of a kit goes; empty when the journal is off, which it is
// unless switched on. On when environmentValue (the value of QUIZKIT_RESULTS, or null)
// names an existing directory, which wins, or when the kit directory holds a directory
// "results" in any letter case (a link to one counts). A relative name is made absolute
// against the current directory, so the journal stays put. Never fails.
std::filesystem::path FindJournalDirectory(const std::filesystem::path& kitDirectory,
                                           const char* environmentValue);
