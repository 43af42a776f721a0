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

// Seconds since 1970 of an ISO 8601 time with its UTC offset ("2024-05-14T10:03:07+03:00");
// false for anything else.
bool IsoSeconds(const std::string& iso, std::int64_t* seconds);

// The name of a record file: the UTC time, the host, the process id, the process's
// serial number of the record and a random tag, so that machines writing into one
// shared folder never meet on a name, even cloned ones with one host name, and no
// locking is needed. "20240514T070307Z-host-1234-1-9f3a0c2e.json". Characters of the
// host that are not letters, digits, '-' or '.' become '_'.
std::string RecordFileName(std::chrono::system_clock::time_point time, std::string_view host,
                           int64_t processId, int serial, uint32_t tag);

// The host as a record's file name holds it.
std::string RecordHostPart(std::string_view host);

// This machine's name, as gethostname gives it; empty when it cannot be had.
std::string ThisHostName();

// The temporary name a record is written under before it is renamed to name.
std::string TemporaryRecordName(std::string_view name);
// The record name a temporary name was made for; empty for a name of another shape.
std::string RecordNameOfTemporary(std::string_view temporary);

// Writes the bytes as directory/name through a temporary file in the same directory
// ("." + name + kTemporarySuffix) renamed into place, so a reader sees the whole record
// or none. The file gets kRecordFileMode whatever the umask. False with the system's
// reason in error when anything fails; no temporary file is then left behind. A writer
// killed between the writing and the renaming leaves its temporary file, which
// RecoverLeftoverRecords (JournalLeftovers.h) deals with.
bool WriteRecordFile(const std::filesystem::path& directory, const std::string& name,
                     std::string_view bytes, std::string* error);
