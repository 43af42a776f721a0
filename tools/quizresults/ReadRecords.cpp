#include "tools/quizresults/ReadRecords.h"

#include <algorithm>

#include "runner/bank/LoadBank.h"
#include "runner/journal/JournalFile.h"
#include "tools/quizresults/RecordParser.h"

namespace fs = std::filesystem;

bool ReadRecords(const fs::path& directory, bool withAnswers, std::vector<TJournalRecord>* records,
                 const TSkipSink& skipped) {
  std::error_code error;
  std::vector<fs::path> files;
  fs::directory_iterator entries(directory, error);
  if (error) return false;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return false;
    const std::string name = entries->path().filename().string();
    if (name.starts_with(".") || !name.ends_with(kRecordExtension)) continue;
    files.push_back(entries->path());
  }
  std::sort(files.begin(), files.end());

  std::string bytes;
  std::string why;
  for (const fs::path& file : files) {
    // A named pipe or a device among the records must not hang or flood the report.
    if (!fs::is_regular_file(file, error)) {
      skipped(file, "не обычный файл");
      continue;
    }
    if (!ReadFileBytes(file, &bytes)) {
      skipped(file, "не удалось прочитать");
      continue;
    }
    TJournalRecord record;
    if (ParseRecord(bytes, withAnswers, &record, &why) != TParseResult::Ok) {
      skipped(file, why);
      continue;
    }
    records->push_back(std::move(record));
  }
  return true;
}
