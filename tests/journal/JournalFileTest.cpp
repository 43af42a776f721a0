// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalLeftovers.h"
#include "kit/journal/JournalRecord.h"
#include "tests/common/ScratchDir.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

// 2024-05-14 07:03:07 UTC.
const system_clock::time_point kMoment = system_clock::from_time_t(1715670187);

// Switches the process to another time zone for the life of the object. TZ is shared by the whole
// process, so two of these must be nested, never interleaved.
class TTimeZone {
 public:
  explicit TTimeZone(const char* zone) {
    // Copied into a string because the setenv below may invalidate the pointer getenv gave.
    // hadOld_ tells an unset TZ from an empty one, which the destructor restores differently.
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TTimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps its own zone data, so it has to read TZ again after the change back.
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

// POSIX zone strings count hours west of Greenwich, so their sign is the reverse of the one in the
// ISO offset: "MSK-3" is +03:00 and turns 07:03:07 into 10:03:07, while "NST3:30" is -03:30 and
// gives 03:33:07.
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

// The host is made fit for a file name byte by byte: in "ПК 7" two letters of two UTF-8 bytes each
// and a space become five underscores. Slashes are replaced too, a name starting with a dot gets
// an underscore in front, and an empty one becomes a single underscore. The tag is padded to eight
// hex digits.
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

TEST(JournalFile, RecordsAreReadableByTheTeacherWhateverThePupilsUmask) {
  TScratchDir dir;
  // This mask would strip all group and other permissions from a file created the usual way.
  const mode_t old = umask(077);
  std::string error;
  const bool written = WriteRecordFile(dir.Path(), "a.json", "{}\n", &error);
  // Put back before any assertion, since a failing ASSERT leaves the test at once and later tests
  // would inherit the mask.
  umask(old);
  ASSERT_TRUE(written) << error;
  struct stat info {};
  ASSERT_EQ(stat((dir.Path() / "a.json").c_str(), &info), 0);
  // The mask 07777 drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(kRecordFileMode));
}

// A whole record left under its temporary name by a writer killed before the rename.
struct TLeftoverCase {
  const char* Name;
  std::string Host;  // in the record's name
  int64_t Pid;       // in the record's name
  int AgeSeconds;    // since it was last written
  bool Whole;        // a whole record, or one cut short
  bool Taken;        // a record of that name is there already
  bool Listed;
  bool Recovered;
};

// Age and writer both decide. On this host a leftover is left alone while its process lives; for
// another host the process number says nothing here, so age alone counts, and getpid() in such a
// name does not hold the record back. The ages of 10 and 120 seconds lie on either side of the
// limit.
TEST(JournalFile, LeftoverTemporaryRecordsOfGoneWritersAreRenamedIntoPlace) {
  // Zero-filled and passed one byte short, so the name stays terminated even if it is truncated.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  // A process number no process has: above the system's largest.
  constexpr int64_t kGone = 999999999;
  const TLeftoverCase cases[] = {
      {"gone writer, old", host, kGone, 120, true, false, true, true},
      {"gone writer, too young", host, kGone, 10, true, false, false, false},
      {"writer alive", host, getpid(), 120, true, false, false, false},
      {"another machine, old", "other-pc", getpid(), 120, true, false, true, true},
      {"another machine, young", "other-pc", kGone, 10, true, false, false, false},
      {"cut short", host, kGone, 120, false, false, true, false},
      {"place taken", host, kGone, 120, true, true, true, false},
  };
  for (const TLeftoverCase& c : cases) {
    TScratchDir dir;
    TJournalRecord record;
    record.Status = kStatusExited;
    record.Answers.push_back({"q", "a", "b", false, 1});
    const std::string json = RecordJson(record);
    // The time in the name is the same for every row; the age under test comes from the file's
    // write time set below.
    const std::string name = RecordFileName(kMoment, c.Host, c.Pid, 1, 7);
    const fs::path temporary = dir.Path() / ("." + name + ".tmp");
    WriteFile(temporary, c.Whole ? json : json.substr(0, json.size() / 2));
    if (c.Taken) WriteFile(dir.Path() / name, "theirs");
    const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(c.AgeSeconds);
    // Has to follow the write, which sets the time to the present.
    fs::last_write_time(temporary, when);

    // As the report looks: the records of every machine of a shared folder.
    const std::vector<TLeftoverRecord> leftovers = RecoverLeftoverRecords(
        dir.Path(), {.Host = host, .Now = std::chrono::system_clock::now(), .OtherHosts = true});
    const bool listed = c.Listed;
    // Leftovers that are too young or have a living writer are not reported at all. One cut short
    // or with its place taken is reported, unrecovered and with a reason.
    ASSERT_EQ(leftovers.size(), listed ? 1u : 0u) << c.Name;
    // The cut short file stays as well, because the call above does not set RemoveCutShort.
    EXPECT_EQ(fs::exists(temporary), !c.Recovered) << c.Name;
    if (c.Recovered) {
      EXPECT_TRUE(leftovers[0].Recovered) << c.Name;
      EXPECT_EQ(leftovers[0].Record, dir.Path() / name) << c.Name;
      EXPECT_EQ(ReadFile(dir.Path() / name), json) << c.Name;
    } else if (listed) {
      EXPECT_FALSE(leftovers[0].Recovered) << c.Name;
      EXPECT_FALSE(leftovers[0].Why.empty()) << c.Name;
      if (c.Taken) {
        // The rename must not replace a record that already has the name.
        EXPECT_EQ(ReadFile(dir.Path() / name), "theirs") << c.Name;
      }
    } else {
      EXPECT_FALSE(fs::exists(dir.Path() / name)) << c.Name;
    }
  }
}

TEST(JournalFile, ADirectoryThatCannotBeWrittenFailsAndLeavesNothing) {
  TScratchDir dir;
  std::string error;
  const fs::path gone = dir.Path() / "gone";
  EXPECT_FALSE(WriteRecordFile(gone, "a.json", "{}\n", &error));
  // The message has to name the path that failed.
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
  // With 35 questions of 2000 bytes each record exceeds 70,000 bytes, and the count of 35 is
  // checked again on every record read back.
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
      // A child holding its own copy of the write end open would never see the end of the pipe,
      // and its read would block for good.
      close(ready[1]);
      char go;
      // All start together when the parent closes the pipe.
      if (read(ready[0], &go, 1) < 0) _exit(3);
      TJournalRecord mine = record;
      mine.Pupil = "pupil " + std::to_string(i);
      // Time, host, serial and tag are equal in all children, so the process number alone keeps
      // the names apart. No child is reaped until all have been forked, so no number is used
      // twice.
      const std::string name = RecordFileName(kMoment, "clone", getpid(), 1, 0);
      // Ends the child on the spot: returning from the test would destroy its copy of dir and with
      // it the directory the others write to.
      _exit(WriteRecordFile(dir.Path(), name, RecordJson(mine), nullptr) ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(ready[0]);
  // Closes the last write end, which makes every waiting read return 0 and lets the children go.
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
  // Counts distinct pupils, so one record read twice cannot make up for a lost one.
  EXPECT_EQ(pupils.size(), static_cast<size_t>(kWriters));
}

}  // namespace
