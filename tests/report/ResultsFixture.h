// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "kit/journal/JournalRecord.h"

// A record of a run by this pupil: correct answers of 35, finished unless told.
TJournalRecord PupilRecord(const std::string& pupil, const std::string& schoolClass,
                           const std::string& test, const std::string& started, int correct,
                           const char* status = kStatusFinished);

// Writes a journal directory holding a fixed set of records (six good, of two classes
// and two tests, and the broken files listed in kBrokenFiles).
void WriteFixedJournal(const std::filesystem::path& directory);

// The broken files of the fixed journal, each skipped with a warning.
constexpr const char* kBrokenFiles[] = {"broken-cut.json", "broken-text.json",
                                        "broken-version.json", "broken-missing-key.json",
                                        "broken-folder.json"};
