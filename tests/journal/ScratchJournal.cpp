// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/journal/ScratchJournal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/journal/JournalFile.h"
#include "kit/journal/RecordParser.h"

namespace fs = std::filesystem;

// Reads back what a journal left in a folder and catches what code prints to stderr. The record
// readers share one pass: sorted file names are filtered and the remaining files parsed, and a
// parse failure fails the running test. One reader looks once and includes temporaries; the other
// polls until its caller's condition holds.
std::vector<std::string> FileNames(const fs::path& directory) {
  std::vector<std::string> names;
  // A missing folder sets this error and gives an empty list instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::vector<TJournalRecord> ReadRecords(const fs::path& directory, bool withTemporary) {
  std::vector<TJournalRecord> records;
  for (const std::string& name : FileNames(directory)) {
    if (!withTemporary && name.starts_with('.')) continue;
    // Files beside the records that are neither records nor their temporaries (the class
    // server's run log) are not read as records.
    if (!name.ends_with(kRecordExtension) && RecordNameOfTemporary(name).empty()) continue;
    std::ifstream in(directory / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    TJournalRecord record;
    std::string why;
    EXPECT_EQ(ParseRecord(bytes.str(), true, &record, &why), TParseResult::Ok)
        << name << ": " << why;
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

std::vector<TJournalRecord> JournalRecords(const fs::path& directory) {
  return ReadRecords(directory, true);
}

std::vector<TJournalRecord> JournalRecordsOnce(
    const fs::path& directory,
    const std::function<bool(const std::vector<TJournalRecord>&)>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Temporaries are left out here, as one may be half written or renamed during the poll. After
  // five seconds the last reading is returned, ready or not.
  std::vector<TJournalRecord> records = ReadRecords(directory, false);
  while (!ready(records) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    records = ReadRecords(directory, false);
  }
  return records;
}

std::string CaptureStderrOf(void (*body)(void*), void* context) {
  std::fflush(stderr);
  char path[] = "/tmp/quizkit-stderr-XXXXXX";
  const int file = mkstemp(path);
  const int saved = dup(2);
  dup2(file, 2);
  body(context);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  // The duplicated descriptors share one offset, which the writes left at the end, so reading
  // needs a rewind first.
  lseek(file, 0, SEEK_SET);
  char buffer[512];
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(file);
  unlink(path);
  return text;
}
