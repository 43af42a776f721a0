// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary records a killed runner left behind, as the runner deals with them at its
// start: whole ones of this host whose writer is gone are renamed into place, ones cut
// short removed, everything else kept.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "kit/journal/JournalDirectory.h"
#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalLeftovers.h"
#include "kit/journal/JournalRecord.h"
#include "kit/journal/RunJournal.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr char kHost[] = "class-pc.7";

// A whole record, as the runner writes it.
std::string RecordBytes() {
  TJournalRecord record;
  record.Pupil = "Иванов";
  record.Status = kStatusExited;
  record.Answered = 1;
  record.Answers.push_back({"q", "a", "b", true, 1});
  return RecordJson(record);
}

// The runner's own look at its journal folder.
std::vector<TLeftoverRecord> RecoverAsRunner(const fs::path& dir,
                                             std::chrono::system_clock::time_point now) {
  return RecoverLeftoverRecords(dir, {.Host = kHost, .Now = now, .RemoveCutShort = true});
}

int Count(const std::vector<TLeftoverRecord>& leftovers, bool TLeftoverRecord::*what) {
  int count = 0;
  for (const TLeftoverRecord& leftover : leftovers) count += leftover.*what ? 1 : 0;
  return count;
}

// A process id that was in use a moment ago and is not now.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

void WriteFile(const fs::path& path, const std::string& bytes, std::chrono::seconds age) {
  std::ofstream(path, std::ios::binary) << bytes;
  const auto changed = std::chrono::system_clock::now() - age;
  const timeval times[2] = {{std::chrono::system_clock::to_time_t(changed), 0},
                            {std::chrono::system_clock::to_time_t(changed), 0}};
  utimes(path.c_str(), times);
}

TEST(JournalLeftovers, CompleteRecordsOfGoneWritersComeBackPartialOnesGoTheRestStays) {
  const TScratchDir scratch;
  const fs::path dir = scratch.Path();
  const auto now = std::chrono::system_clock::now();
  const pid_t gone = GonePid();
  const auto name = [&](pid_t pid, int serial, const char* host = kHost) {
    return RecordFileName(now - 10min, host, pid, serial, 0x1234abcd);
  };
  struct TRow {
    const char* Case;
    std::string Name;  // the record's name; the file is "." + it + ".tmp"
    std::string Bytes;
    std::chrono::seconds Age;
    const char* Expect;  // "restored", "removed" or "kept"
  };
  const std::string whole = RecordBytes();
  const TRow rows[] = {
      {"complete, writer gone", name(gone, 1), whole, 600s, "restored"},
      {"complete, CRLF after the brace", name(gone, 2), whole + "\r\n", 90s, "restored"},
      {"cut short", name(gone, 3), whole.substr(0, whole.size() / 2), 600s, "removed"},
      {"empty", name(gone, 4), "", 600s, "removed"},
      {"ends with a brace, but no record", name(gone, 11), "{\"a\": 1}\n", 600s, "kept"},
      {"under a minute old", name(gone, 5), whole, 10s, "kept"},
      {"writer still running", name(getppid(), 6), whole, 600s, "kept"},
      {"another host", name(gone, 7, "other-pc"), whole, 600s, "kept"},
      {"a host whose name holds this one", name(gone, 8, "x-class-pc.7"), whole, 600s, "kept"},
      {"not a record's name", "notes.json", whole, 600s, "kept"},
  };
  for (const TRow& row : rows) WriteFile(dir / ("." + row.Name + ".tmp"), row.Bytes, row.Age);
  // A record already in place under the name is never replaced.
  const std::string taken = name(gone, 9);
  WriteFile(dir / ("." + taken + ".tmp"), RecordBytes(), 600s);
  WriteFile(dir / taken, "{\"first\": true}\n", 600s);
  // A link is not a record, whatever it points at.
  const std::string linked = name(gone, 10);
  fs::create_symlink(dir / taken, dir / ("." + linked + ".tmp"));

  const std::vector<TLeftoverRecord> done = RecoverAsRunner(dir, now);
  EXPECT_EQ(Count(done, &TLeftoverRecord::Recovered), 2);
  EXPECT_EQ(Count(done, &TLeftoverRecord::Removed), 2);
  for (const TRow& row : rows) {
    const fs::path temporary = dir / ("." + row.Name + ".tmp");
    const std::string expect = row.Expect;
    EXPECT_EQ(fs::exists(temporary), expect == "kept") << row.Case;
    EXPECT_EQ(fs::exists(dir / row.Name), expect == "restored") << row.Case;
    if (expect == "restored") {
      EXPECT_EQ(ReadFile(dir / row.Name), row.Bytes) << row.Case;
    }
  }
  EXPECT_EQ(ReadFile(dir / taken), "{\"first\": true}\n");
  EXPECT_TRUE(fs::exists(dir / ("." + taken + ".tmp")));
  EXPECT_TRUE(fs::is_symlink(dir / ("." + linked + ".tmp")));
  EXPECT_FALSE(fs::exists(dir / linked));

  // A second look finds nothing more to do.
  const std::vector<TLeftoverRecord> again = RecoverAsRunner(dir, now);
  EXPECT_EQ(Count(again, &TLeftoverRecord::Recovered) + Count(again, &TLeftoverRecord::Removed), 0);
}

// The runner's journal looks for them as it starts, in the kit's own journal folder.
TEST(JournalLeftovers, TheRunnersJournalRestoresThemAtStart) {
  const TScratchDir scratch;
  const fs::path results = scratch.Path() / "results";
  fs::create_directory(results);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string name =
      RecordFileName(std::chrono::system_clock::now() - 5min, host, GonePid(), 1, 7);
  WriteFile(results / ("." + name + ".tmp"), RecordBytes(), 300s);
  unsetenv(kResultsVariable);
  const TRunJournal journal(scratch.Path());
  ASSERT_TRUE(journal.On());
  EXPECT_EQ(FileNames(results), std::vector<std::string>{name});
}

// The class server writes a run's record again after each answer through one temporary
// name: at its start, a leftover beside such a record is the run's newest record or goes,
// whatever its age and writer.
TEST(JournalLeftovers, ARecordWrittenAgainInPlaceTakesItsNewestVersion) {
  const TScratchDir scratch;
  const fs::path dir = scratch.Path();
  const auto now = std::chrono::system_clock::now();
  const auto record = [](const char* user, const char* pupil, int answers) {
    TJournalRecord made;
    made.User = user;
    made.Pupil = pupil;
    made.Test = "Тест";
    made.Status = kStatusAnswering;
    for (int k = 0; k < answers; ++k) made.Answers.push_back({"q", "a", "a", true, 1});
    return RecordJson(made);
  };
  struct TRow {
    const char* Case;
    std::string Record;    // in place
    std::string Leftover;  // its temporary file, just written by this very process
    const char* Expect;    // "newer": the leftover in place; "older": the record stays
  };
  const std::string three = record("quizclass", "Иванов", 3);
  const std::string four = record("quizclass", "Иванов", 4);
  const TRow rows[] = {
      {"one answer more", three, four, "newer"},
      {"as many answers", three, three, "newer"},
      {"fewer answers", four, three, "older"},
      {"cut short", three, four.substr(0, four.size() / 2), "older"},
      {"another pupil's run", three, record("quizclass", "Петров", 4), "older"},
      {"another writer's leftover", three, record("pupil", "Иванов", 4), "older"},
  };
  int serial = 0;
  for (const TRow& row : rows) {
    const std::string name = RecordFileName(now, kHost, getpid(), ++serial, 0x1234abcd);
    WriteFile(dir / name, row.Record, 0s);
    WriteFile(dir / ("." + name + ".tmp"), row.Leftover, 0s);
    RecoverLeftoverRecords(dir, {.Host = kHost, .Now = now, .RewrittenBy = "quizclass"});
    EXPECT_FALSE(fs::exists(dir / ("." + name + ".tmp"))) << row.Case;
    const bool newer = std::string(row.Expect) == "newer";
    EXPECT_EQ(ReadFile(dir / name), newer ? row.Leftover : row.Record) << row.Case;
  }
  // A record of another user is no record written again in place: the runner's rule holds,
  // and a leftover of a running writer stays.
  const std::string name = RecordFileName(now, kHost, getpid(), ++serial, 0x1234abcd);
  WriteFile(dir / name, record("pupil", "Иванов", 3), 0s);
  WriteFile(dir / ("." + name + ".tmp"), record("pupil", "Иванов", 4), 0s);
  RecoverLeftoverRecords(dir, {.Host = kHost, .Now = now, .RewrittenBy = "quizclass"});
  EXPECT_TRUE(fs::exists(dir / ("." + name + ".tmp")));
}

TEST(JournalLeftovers, AMissingDirectoryIsNoMatter) {
  const TScratchDir scratch;
  EXPECT_TRUE(RecoverAsRunner(scratch.Path() / "none", std::chrono::system_clock::now()).empty());
}

}  // namespace
