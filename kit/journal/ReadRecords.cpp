// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/ReadRecords.h"

#include <fcntl.h>

#include <algorithm>

#include "kit/journal/RecordParser.h"
#include "platform/OutsideFile.h"

namespace fs = std::filesystem;

// Works in two passes: the matching names are gathered and sorted, then each file is read, parsed
// and passed on in turn, so only the names pile up in memory. A file that gets to the second pass
// ends in one call, to take or to skipped. The list overload runs the same passes with a sink that
// moves each record out.
bool ReadRecords(const fs::path& directory, bool withAnswers, const TRecordSink& take,
                 const TSkipSink& skipped, std::uint64_t maxBytes) {
  std::error_code error;
  std::vector<std::string> names;
  fs::directory_iterator entries(directory, error);
  if (error) return false;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return false;
    std::string name = entries->path().filename().string();
    // Names dropped here are not reported to skipped: ".a.json" fails the first test, "a.json.tmp"
    // the second.
    if (name.starts_with(".") || !name.ends_with(kRecordExtension)) continue;
    names.push_back(std::move(name));
  }
  // Directory iteration has no specified order; this one compares characters, so "10.json" comes
  // before "9.json".
  std::sort(names.begin(), names.end());
  // The records are opened by name within the directory: a year of them is 100,000 files.
  const TOpenedFile folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY),
                           0);
  if (folder.Fd() < 0) return false;

  std::string why;
  for (const std::string& name : names) {
    TRecordFile file;
    file.Path = directory / name;
    TFileRead read = ReadOutsideFileAt(folder.Fd(), name, maxBytes);
    if (!read.Ok()) {
      skipped(file.Path, FileErrorWords(read.Error));
      continue;
    }
    file.Owner = read.Stat.Owner;
    file.Modified = read.Stat.Modified;
    TJournalRecord record;
    // The parser only views the bytes, while record and why own their text, so the buffer can go
    // before either is used.
    const TParseResult parsed = ParseRecord(read.Bytes, withAnswers, &record, &why);
    // A school's year of records passes through here: none is held longer than it takes.
    std::string().swap(read.Bytes);
    if (parsed != TParseResult::Ok) {
      skipped(file.Path, why);
      continue;
    }
    take(record, file);
  }
  return true;
}

// Appends to records without clearing it, so earlier entries stay.
bool ReadRecords(const fs::path& directory, bool withAnswers, std::vector<TJournalRecord>* records,
                 const TSkipSink& skipped) {
  return ReadRecords(
      directory, withAnswers,
      [records](TJournalRecord& record, const TRecordFile&) {
        records->push_back(std::move(record));
      },
      skipped);
}
