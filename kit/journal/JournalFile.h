// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/journal/RecordFormat.h"

// The local time as ISO 8601 with seconds and the UTC offset: "2024-05-14T10:03:07+03:00".
std::string IsoLocalTime(std::chrono::system_clock::time_point time);

// The name of a record file: the UTC time, the host, the process id, the process's
// serial number of the record and a random tag, so that machines writing into one
// shared folder never meet on a name, even cloned ones with one host name, and no
// locking is needed. "20240514T070307Z-host-1234-1-9f3a0c2e.json". Characters of the
// host that are not letters, digits, '-' or '.' become '_'.
std::string RecordFileName(std::chrono::system_clock::time_point time, std::string_view host,
                           int64_t processId, int serial, uint32_t tag);

// The host as a record's file name holds it.
std::string RecordHostPart(std::string_view host);

// Writes the bytes as directory/name through a temporary file in the same directory
// ("." + name + kTemporarySuffix) renamed into place, so a reader sees the whole record
// or none. The file gets kRecordFileMode whatever the umask. False with the system's
// reason in error when anything fails; no temporary file is then left behind. A writer
// killed between the writing and the renaming leaves its temporary file, which
// RecoverLeftoverRecords deals with.
bool WriteRecordFile(const std::filesystem::path& directory, const std::string& name,
                     std::string_view bytes, std::string* error);

// A temporary record that a writer left behind.
struct TLeftoverRecord {
  std::filesystem::path Temporary;
  std::filesystem::path Record;  // the name it was written for
  bool Recovered = false;        // renamed into place
  std::string Why;               // when not recovered: why, in Russian
};

// A temporary record is left alone while its writer may still be at work: for this
// long after it was last written, and, from this machine, while its process lives.
constexpr int kLeftoverAgeSeconds = 60;

// Finishes what killed writers left undone: every temporary record of the directory
// that is old enough and whose process is gone (for a record of another machine, which
// cannot be asked, its age alone tells) and that holds a whole record is renamed into
// the place it was written for, since the run it records really happened. One that is
// broken (the writer was killed while writing) or whose place is taken is left as it
// is and listed with why; so is one the directory does not let this user rename.
// Lists nothing when the directory cannot be listed. Never overwrites a record.
std::vector<TLeftoverRecord> RecoverLeftoverRecords(const std::filesystem::path& directory);
