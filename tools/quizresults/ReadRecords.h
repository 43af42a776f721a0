// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/journal/JournalRecord.h"

// Where a record was read from: its file, the file's owner and when it was last written.
struct TRecordFile {
  std::filesystem::path Path;
  uid_t Owner = 0;
  std::int64_t Modified = 0;  // seconds since 1970
};

// Told about each record file that was skipped: its path and why.
using TSkipSink = std::function<void(const std::filesystem::path& file, const std::string& why)>;
// Given each record read, with its file; the record may be moved from.
using TRecordSink = std::function<void(TJournalRecord& record, const TRecordFile& file)>;

// Every record of a journal directory: the "*.json" files directly in it (not the
// runner's temporary ".*" files), in name order, which is the order they were written,
// each read through the reader of outside files and handed to take before the next is
// read. A file that is not a plain file, cannot be read, is too large, is broken or of
// an unknown version is skipped and told to skipped. False (and nothing read) when the
// directory itself cannot be read.
bool ReadRecords(const std::filesystem::path& directory, bool withAnswers, const TRecordSink& take,
                 const TSkipSink& skipped);

// The same, the records kept in a list.
bool ReadRecords(const std::filesystem::path& directory, bool withAnswers,
                 std::vector<TJournalRecord>* records, const TSkipSink& skipped);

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

// Seconds since 1970 of an ISO 8601 time with its UTC offset ("2024-05-14T10:03:07+03:00");
// false for anything else.
bool IsoSeconds(const std::string& iso, std::int64_t* seconds);
