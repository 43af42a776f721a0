// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A writer killed between writing a record and renaming it into place leaves the
// temporary "." + name + kTemporarySuffix (WriteRecordFile) that no report reads. The
// writer syncs the whole record before the rename, so such a file mostly holds a
// whole record: a run that really happened.

// A temporary record is left alone while its writer may still be at work: for this long
// after it was last written, and, from this machine, while its process lives.
constexpr std::chrono::seconds kLeftoverAge{60};

// Which temporary records to look at, and what becomes of one cut short.
struct TLeftoverScope {
  std::string Host;  // this machine, as gethostname gives it
  std::chrono::system_clock::time_point Now;
  // Also those of other machines in a shared folder; as their processes cannot be
  // asked, their age alone tells.
  bool OtherHosts = false;
  // Remove one cut short before its closing brace, as its writer would have.
  bool RemoveCutShort = false;
  // The user of records written again in place, as the class server writes a run's
  // record after every answer through the same temporary name; empty: none. Its
  // leftover beside such a record blocks every later write of that record, and, read at
  // the server's start, has no writer left but the server starting: it is dealt with at
  // once, whatever its age. One of the same run (user, pupil and test) with at least the
  // record's answers is the run's newest record and takes the record's place; any other
  // is removed.
  std::string RewrittenBy{};
};

// A temporary record found, and what was done with it.
struct TLeftoverRecord {
  std::filesystem::path Temporary;
  std::filesystem::path Record;  // the name it was written for
  bool Recovered = false;        // renamed into place
  bool Removed = false;          // cut short, and removed
  std::string Why;               // when left as it is: why, in Russian
};

// Finishes what killed writers left undone: every temporary record of the directory in
// scope that is older than kLeftoverAge and whose process is gone, and that holds a
// whole record, is renamed into the place it was written for. One that holds no whole
// record, whose place is taken or that cannot be renamed is left as it is, with why;
// one cut short is removed where the scope says so. Links, other files and records of
// running processes are not touched nor listed. Never overwrites a record but one
// rewritten in place (RewrittenBy) with its own newer version; lists nothing when the
// directory cannot be listed.
std::vector<TLeftoverRecord> RecoverLeftoverRecords(const std::filesystem::path& directory,
                                                    const TLeftoverScope& scope);
