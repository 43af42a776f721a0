// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "kit/journal/JournalRecord.h"
#include "kit/journal/ReadRecords.h"

// What in a record's file suggests that it was not written as the runner wrote it, in
// Russian, "; " between the findings; empty when nothing does:
// - the file's owner is not the record's "user" (a pupil's record replaced by another);
// - the file was last written well after the run was "finished" (kLateWriteSeconds).
// ownerName is the name of the file's owner (empty when it has none).
constexpr std::int64_t kLateWriteSeconds = 15 * 60;
std::string RecordWarning(const TJournalRecord& record, const TRecordFile& file,
                          const std::string& ownerName);

// The user name of a file's owner, or its number when it has none.
std::string OwnerName(uid_t owner);

// Why the journal's folder does not keep pupils from each other, in Russian; empty when
// it does (or cannot be told). A folder that others than its owner may write must carry
// the sticky bit, or any pupil may delete or replace another pupil's record.
std::string FolderWarning(const std::filesystem::path& directory);
