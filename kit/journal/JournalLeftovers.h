// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

// A runner killed between writing a record and renaming it into place leaves the
// temporary ".NAME.json.tmp" (WriteRecordFile) that no report reads. The writer
// syncs the whole record before the rename, so such a file mostly holds a complete
// record: the pupil's answers.

// How long a temporary record may be in the making; one older is left over.
constexpr std::chrono::seconds kLeftoverAge{60};

// What RestoreLeftoverRecords did.
struct TLeftovers {
  int Restored = 0;  // complete records renamed into place
  int Removed = 0;   // partial ones removed, as their writer would have
};

// Deals with the temporary records in directory written on this host (as
// RecordFileName names it) whose process is gone and that were last changed more than
// kLeftoverAge before now: a complete one is renamed to its record name, unless a
// record of that name exists; a partial one (cut off before its closing brace) is
// removed. Other files, links, and records of other hosts or of running processes are
// left alone. Quiet: a file that cannot be read or renamed stays as it is.
TLeftovers RestoreLeftoverRecords(const std::filesystem::path& directory, std::string_view host,
                                  std::chrono::system_clock::time_point now);
