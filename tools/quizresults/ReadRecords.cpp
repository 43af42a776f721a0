#include "tools/quizresults/ReadRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "kit/journal/JournalFile.h"
#include "kit/journal/RecordParser.h"

namespace fs = std::filesystem;

namespace {

// No record comes near this; a larger file is no record.
constexpr off_t kMaxRecordBytes = 64 * 1024 * 1024;

enum class TRead { Ok, NotPlain, Failed };

// A journal holds a school's year of small files: one open, one fstat and one read
// each. Opened without blocking, so a named pipe among them cannot hang the report.
TRead ReadRecordFile(const fs::path& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return TRead::Failed;
  struct stat info {};
  TRead result = TRead::Ok;
  if (fstat(fd, &info) != 0) {
    result = TRead::Failed;
  } else if (!S_ISREG(info.st_mode) || info.st_size > kMaxRecordBytes) {
    result = TRead::NotPlain;
  } else {
    bytes->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done != bytes->size()) result = TRead::Failed;
  }
  close(fd);
  return result;
}

}  // namespace

bool ReadRecords(const fs::path& directory, bool withAnswers, std::vector<TJournalRecord>* records,
                 const TSkipSink& skipped) {
  std::error_code error;
  std::vector<std::string> names;
  fs::directory_iterator entries(directory, error);
  if (error) return false;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return false;
    std::string name = entries->path().filename().string();
    if (name.starts_with(".") || !name.ends_with(kRecordExtension)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());

  std::string bytes;
  std::string why;
  for (const std::string& name : names) {
    const fs::path file = directory / name;
    const TRead read = ReadRecordFile(file, &bytes);
    if (read == TRead::NotPlain) {
      skipped(file, "не обычный файл записи");
      continue;
    }
    if (read == TRead::Failed) {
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
