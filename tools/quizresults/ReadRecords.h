#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/journal/JournalRecord.h"

// Told about each record file that was skipped: its path and why.
using TSkipSink = std::function<void(const std::filesystem::path& file, const std::string& why)>;

// Every record of a journal directory: the "*.json" files directly in it (not the
// runner's temporary ".*" files), in name order, which is the order they were written.
// A file that is not a plain file, cannot be read, is broken or of an unknown version
// is skipped and told to skipped. False (and nothing read) when the directory itself
// cannot be read.
bool ReadRecords(const std::filesystem::path& directory, bool withAnswers,
                 std::vector<TJournalRecord>* records, const TSkipSink& skipped);
