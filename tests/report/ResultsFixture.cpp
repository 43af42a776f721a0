// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/report/ResultsFixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>

#include "kit/journal/JournalFile.h"
#include "kit/report/RecordWarning.h"

namespace fs = std::filesystem;

namespace {

// Builds journal records in memory and lays out a whole journal directory from them. The good
// files are serialised records whose file times are set back to the finish of the run, and the
// broken ones are mostly damaged copies of the first good record. Names, dates and counts here are
// repeated in the report tests' expected texts, so they have to change together.
void Write(const fs::path& path, const std::string& bytes) {
  // The unnamed stream is closed at the end of the statement, so the bytes are written out before
  // the caller sets the file's time.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Expects correct between 0 and 35. An unfinished run gets exactly one wrong answer after its
// right ones: 5 correct means 6 answered and 1 error.
TJournalRecord PupilRecord(const std::string& pupil, const std::string& schoolClass,
                           const std::string& test, const std::string& started, int correct,
                           const char* status) {
  TJournalRecord record;
  record.Pupil = pupil;
  record.Class = schoolClass;
  record.Test = test;
  // As this user's runner wrote it: the report finds nothing amiss with its file.
  record.User = OwnerName(geteuid());
  record.Host = "pc";
  record.BankSha256 = std::string(64, '0');
  record.BankSize = 100;
  record.Started = started;
  record.Finished = started;
  record.Status = status;
  // Made a std::string first, because comparing two char pointers would compare addresses.
  const bool finished = std::string(status) == kStatusFinished;
  const int answered = finished ? 35 : correct + 1;
  record.Answered = answered;
  record.Correct = correct;
  record.Errors = answered - correct;
  // A share of all 35 questions even when the run stopped early, cut to a whole number: 30 right
  // give 85, and 5 right give 14.
  record.Percent = correct * 100 / 35;
  for (int i = 0; i < answered; ++i) {
    const bool right = i < correct;
    // Question i % 3: "Q0" is answered right least often.
    const std::string question = test + ": Q" + std::to_string(i % 3);
    // The fields are the question, the right answer, the chosen one, whether it was right, and the
    // seconds. Wrong choices alternate between two texts.
    record.Answers.push_back(
        {question, "верно", right ? "верно" : (i % 2 ? "мимо" : "далеко"), right, 2.5});
  }
  return record;
}

void WriteFixedJournal(const fs::path& directory) {
  fs::create_directories(directory);
  // The counts sit around the default thresholds: 18 of 35 is 51% and just a 3, 17 is 48% and a 2,
  // 25 is 71% and just a 4.
  const TJournalRecord records[] = {
      PupilRecord("Иванов Пётр", "7А", "Дроби", "2024-09-02T10:00:00+03:00", 35),   // 100% → 5
      PupilRecord("Петрова Анна", "7А", "Дроби", "2024-09-02T10:05:00+03:00", 30),  // 85% → 4
      PupilRecord("Сидоров Иван", "7Б", "Дроби", "2024-09-03T11:00:00+03:00", 18),  // 51% → 3
      PupilRecord("=HYPERLINK(\"x\")", "7Б", "Дроби", "2024-09-03T11:10:00+03:00", 17),  // 48% → 2
      PupilRecord("Иванов Пётр", "7А", "География; карты", "2024-08-30T09:00:00+03:00", 25),
      PupilRecord("Петрова Анна", "7А", "География; карты", "2024-09-04T09:00:00+03:00", 5,
                  kStatusExited),
  };
  int n = 0;
  for (const TJournalRecord& record : records) {
    const fs::path file = directory / ("2024-good-" + std::to_string(n++) + ".json");
    Write(file, RecordJson(record));
    // Written when the run finished, as the runner writes it.
    std::int64_t finished = 0;
    IsoSeconds(record.Finished, &finished);
    // The file clock may count from another epoch than the system clock, so the age is measured on
    // one and taken off the other.
    const auto age =
        std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(finished);
    fs::last_write_time(file, fs::file_time_type::clock::now() -
                                  std::chrono::duration_cast<fs::file_time_type::duration>(age));
  }
  // Valid text to damage, so that each copy made from it has a single thing wrong.
  const std::string whole = RecordJson(records[0]);
  Write(directory / "broken-cut.json", whole.substr(0, whole.size() / 2));
  Write(directory / "broken-text.json", "not a record\n");
  std::string version2 = whole;
  // 12 is the length of the text being replaced, quotes and space included.
  version2.replace(version2.find("\"version\": 1"), 12, "\"version\": 2");
  Write(directory / "broken-version.json", version2);
  std::string missing = whole;
  // An unknown key is read past, so what breaks this record is that the percent is gone.
  missing.replace(missing.find("\"percent\""), 9, "\"percentage\"");
  Write(directory / "broken-missing-key.json", missing);
  // A directory with a record's name: it can be listed but not read as a file.
  fs::create_directory(directory / "broken-folder.json");
  // Neither a half-written temporary file of a runner nor other files are records.
  Write(directory / ".20240902T070000Z-pc-1-1-00000000.json.tmp", whole.substr(0, 10));
  Write(directory / "notes.txt", "teacher's notes");
}
