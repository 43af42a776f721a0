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
// read. A file that is not a plain file, cannot be read, is larger than maxBytes, is
// broken or of an unknown version is skipped and told to skipped. False (and nothing
// read) when the directory itself cannot be read.
bool ReadRecords(const std::filesystem::path& directory, bool withAnswers, const TRecordSink& take,
                 const TSkipSink& skipped, std::uint64_t maxBytes = kMaxRecordBytes);

// The same, the records kept in a list.
bool ReadRecords(const std::filesystem::path& directory, bool withAnswers,
                 std::vector<TJournalRecord>* records, const TSkipSink& skipped);
