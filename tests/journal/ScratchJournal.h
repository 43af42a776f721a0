// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/journal/JournalRecord.h"
#include "tests/common/ScratchDir.h"

// The names of the files in a directory, sorted; "." files too.
std::vector<std::string> FileNames(const std::filesystem::path& directory);

// Every record file of a journal directory, parsed with its answers; a file that does
// not parse fails the test.
std::vector<TJournalRecord> JournalRecords(const std::filesystem::path& directory);

// The complete records of a journal directory once `ready` holds for them, waiting at
// most five seconds for a writer elsewhere (a class server writes a record just after
// its reply); else the records as last read. Files still being written are left out.
std::vector<TJournalRecord> JournalRecordsOnce(
    const std::filesystem::path& directory,
    const std::function<bool(const std::vector<TJournalRecord>&)>& ready);

// Runs body with standard error going to a file, and returns what was written.
std::string CaptureStderrOf(void (*body)(void*), void* context);
template <class F>
std::string CaptureStderr(F body) {
  return CaptureStderrOf([](void* f) { (*static_cast<F*>(f))(); }, &body);
}
