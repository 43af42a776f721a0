#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalRecord.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

// 2024-05-14 07:03:07 UTC.
const system_clock::time_point kMoment = system_clock::from_time_t(1715670187);

class TTimeZone {
 public:
  explicit TTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TTimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST(JournalFile, LocalTimesCarryTheirUtcOffset) {
  const struct {
    const char* Zone;
    const char* Time;
  } cases[] = {
      {"UTC0", "2024-05-14T07:03:07+00:00"},    {"MSK-3", "2024-05-14T10:03:07+03:00"},
      {"EST5", "2024-05-14T02:03:07-05:00"},    {"IST-5:30", "2024-05-14T12:33:07+05:30"},
      {"NST3:30", "2024-05-14T03:33:07-03:30"},
  };
  for (const auto& c : cases) {
    TTimeZone zone(c.Zone);
    EXPECT_EQ(IsoLocalTime(kMoment), c.Time) << c.Zone;
  }
}

TEST(JournalFile, FileNamesAreUtcHostProcessSerialAndTag) {
  const struct {
    const char* Host;
    const char* Name;
  } cases[] = {
      {"class-01", "20240514T070307Z-class-01-4321-2-0000beef.json"},
      {"pc.school.local", "20240514T070307Z-pc.school.local-4321-2-0000beef.json"},
      {"", "20240514T070307Z-_-4321-2-0000beef.json"},
      {"../../etc", "20240514T070307Z-_.._.._etc-4321-2-0000beef.json"},
      {"ПК 7", "20240514T070307Z-_____7-4321-2-0000beef.json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordFileName(kMoment, c.Host, 4321, 2, 0xbeef), c.Name) << c.Host;
  }
}

TEST(JournalFile, AWrittenRecordIsWholeAndNoTemporaryStays) {
  TScratchDir dir;
  std::string error;
  ASSERT_TRUE(WriteRecordFile(dir.Path(), "a.json", "{}\n", &error)) << error;
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"a.json"});
  std::ifstream in(dir.Path() / "a.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{}\n");
}

TEST(JournalFile, ADirectoryThatCannotBeWrittenFailsAndLeavesNothing) {
  TScratchDir dir;
  std::string error;
  const fs::path gone = dir.Path() / "gone";
  EXPECT_FALSE(WriteRecordFile(gone, "a.json", "{}\n", &error));
  EXPECT_NE(error.find("gone"), std::string::npos) << error;

  // A read-only directory; root writes anywhere, so for root a directory of /proc,
  // where nobody can create a file, stands in for it.
  const fs::path readOnly = geteuid() == 0 ? fs::path("/proc/self") : dir.Path();
  if (geteuid() != 0) chmod(dir.Path().c_str(), 0555);
  error.clear();
  EXPECT_FALSE(WriteRecordFile(readOnly, "a.json", "{}\n", &error));
  EXPECT_FALSE(error.empty());
  if (geteuid() != 0) {
    chmod(dir.Path().c_str(), 0755);
    EXPECT_TRUE(FileNames(dir.Path()).empty());
  }
}

// Thirty machines finish at the same second and write into one shared folder: each
// is a process of its own, with the same host name, as cloned machines have.
TEST(JournalFile, ThirtyWritersAtOnceLoseNothing) {
  constexpr int kWriters = 30;
  TScratchDir dir;
  TJournalRecord record;
  record.Status = kStatusFinished;
  record.Answered = 35;
  record.Correct = 20;
  record.Errors = 15;
  record.Percent = 57;
  for (int a = 0; a < 35; ++a) {
    record.Answers.push_back({std::string(2000, 'q'), "right", "wrong", a % 2 == 0, 1.5});
  }
  std::vector<pid_t> children;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  for (int i = 0; i < kWriters; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[1]);
      char go;
      // All start together when the parent closes the pipe.
      if (read(ready[0], &go, 1) < 0) _exit(3);
      TJournalRecord mine = record;
      mine.Pupil = "pupil " + std::to_string(i);
      const std::string name = RecordFileName(kMoment, "clone", getpid(), 1, 0);
      _exit(WriteRecordFile(dir.Path(), name, RecordJson(mine), nullptr) ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(ready[0]);
  close(ready[1]);
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<TJournalRecord> records = JournalRecords(dir.Path());
  ASSERT_EQ(records.size(), static_cast<size_t>(kWriters));
  std::set<std::string> pupils;
  for (const TJournalRecord& r : records) {
    pupils.insert(r.Pupil);
    EXPECT_EQ(r.Answers.size(), 35u);
  }
  EXPECT_EQ(pupils.size(), static_cast<size_t>(kWriters));
}

}  // namespace
