// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/TestHandOff.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/catalogue/CopyBankFile.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Checks how a chosen bank becomes tests.dat and when the runner is then started. RunRow builds a
// request over a scratch kit and passes a starter that only records, so the tests can compare the
// outcome, the file left behind and the starts asked for. Further tests watch the file during
// repeated runs, lock the kit's directory, and sort leftover temporary copies by name, age and
// owning process.
constexpr char kBank[] = "Q\r\n1\r\nA\r\n\r\n";
constexpr char kOldBank[] = "old bank";

// Records each start instead of starting anything.
struct TStarts {
  std::vector<fs::path> Programs;
  bool Succeed = true;
  // The starter holds a pointer to this object, so the object must outlive it; Succeed is read at
  // each call, not when the starter is made.
  TProgramStarter Starter() {
    return [this](const fs::path& program, const fs::path&, const TEnvironment&) {
      Programs.push_back(program);
      return Succeed;
    };
  }
};

// The request only points at names, which may be a temporary of the caller: it lives until the
// call's full expression ends, and so through the hand-off.
TRunResult RunRow(const fs::path& dir, int index, const std::vector<std::string>& names,
               TStarts* starts, const fs::path& runner = "/kit/quizrun") {
  TRunRequest request;
  request.Directory = dir;
  request.RunnerPath = runner;
  request.Index = index;
  request.FileNames = &names;
  return HandOffTest(request, starts->Starter());
}

TEST(TestHandOff, EachOutcomeLeavesTestsDatAsARunnerMayMeetIt) {
  struct TCase {
    const char* Name;
    int Index;
    std::string FileName;
    fs::path Runner;
    bool StarterSucceeds;
    TRunOutcome Outcome;
    // The old bank is expected in no row: a run that gets no bank removes it, so a runner cannot
    // show the questions of an earlier choice.
    const char* TestsDat;  // null: tests.dat is gone
  };
  const TCase cases[] = {
      {"a bank", 0, "bank.dat", "/kit/quizrun", true, TRunOutcome::Started, kBank},
      {"a bank in another letter case", 0, "BANK.DAT", "/kit/quizrun", true,
       TRunOutcome::Started, kBank},
      {"no title selected", -1, "bank.dat", "/kit/quizrun", true, TRunOutcome::NoFileName,
       nullptr},
      {"a title without a file name", 1, "bank.dat", "/kit/quizrun", true,
       TRunOutcome::NoFileName, nullptr},
      {"a missing bank", 0, "missing.dat", "/kit/quizrun", true, TRunOutcome::CannotOpenBank,
       nullptr},
      {"a bank that is a named pipe", 0, "pipe.dat", "/kit/quizrun", true,
       TRunOutcome::CannotOpenBank, nullptr},
      {"a bank that is a folder", 0, "folder.dat", "/kit/quizrun", true,
       TRunOutcome::CannotOpenBank, nullptr},
      {"tests.dat named as the bank", 0, "tests.dat", "/kit/quizrun", true,
       TRunOutcome::CannotOpenBank, nullptr},
      {"no runner", 0, "bank.dat", "", true, TRunOutcome::CannotStartRunner, kBank},
      {"a runner that will not start", 0, "bank.dat", "/kit/quizrun", false,
       TRunOutcome::CannotStartRunner, kBank},
  };
  for (const TCase& c : cases) {
    TScratchDir dir;
    WriteFile(dir.Path() / "bank.dat", kBank);
    WriteFile(dir.Path() / "tests.dat", kOldBank);
    fs::create_directory(dir.Path() / "folder.dat");
    // Opening a pipe that has no writer blocks a plain reader, so a hand-off that simply opened
    // the bank would hang here.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.dat").c_str(), 0600), 0);
    TStarts starts;
    starts.Succeed = c.StarterSucceeds;
    const TRunResult result = RunRow(dir.Path(), c.Index, {c.FileName}, &starts, c.Runner);
    EXPECT_EQ(result.Outcome, c.Outcome) << c.Name;
    EXPECT_EQ(result.Index, c.Index) << c.Name;
    if (c.TestsDat) {
      EXPECT_EQ(ReadFile(dir.Path() / "tests.dat"), c.TestsDat) << c.Name;
    } else {
      EXPECT_FALSE(fs::exists(dir.Path() / "tests.dat")) << c.Name;
    }
    // The starter is reached only after the bank is in place and only with a runner named; an
    // empty runner path fails before it.
    const bool asked = c.Outcome == TRunOutcome::Started ||
                       (c.Outcome == TRunOutcome::CannotStartRunner && !c.Runner.empty());
    EXPECT_EQ(starts.Programs.size(), asked ? 1u : 0u) << c.Name;
    if (c.Outcome == TRunOutcome::CannotOpenBank) {
      EXPECT_EQ(result.BankName, c.FileName) << c.Name;
    }
  }
}

TEST(TestHandOff, AStartingRunnerAlwaysFindsAWholeBank) {
  // A second run while the first runner starts: tests.dat must never be missing, or
  // the first runner shows no questions.
  TScratchDir dir;
  // 64 MiB make the copy last long enough for the watching thread to look many times while it
  // runs.
  const std::string big(size_t{64} << 20, 'x');
  WriteFile(dir.Path() / "big.dat", big);
  WriteFile(dir.Path() / "bank.dat", kBank);
  TStarts starts;
  // The first run puts tests.dat in place before the watching begins, so any absence counted later
  // comes from a replacement.
  ASSERT_EQ(RunRow(dir.Path(), 0, {"bank.dat"}, &starts).Outcome, TRunOutcome::Started);

  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  std::thread runner([&] {
    const fs::path tests = dir.Path() / "tests.dat";
    while (!done) {
      if (::access(tests.c_str(), F_OK) != 0) ++missing;
    }
  });
  for (int i = 0; i < 3; ++i) {
    // EXPECT, not ASSERT: returning early would destroy a thread that is still joinable and end
    // the whole test program.
    EXPECT_EQ(RunRow(dir.Path(), 0, {"big.dat"}, &starts).Outcome, TRunOutcome::Started);
    EXPECT_EQ(RunRow(dir.Path(), 0, {"bank.dat"}, &starts).Outcome, TRunOutcome::Started);
  }
  // Must come before join, since the watching loop has no other end.
  done = true;
  runner.join();
  EXPECT_EQ(missing, 0) << "tests.dat was missing while a bank was copied";
  EXPECT_EQ(ReadFile(dir.Path() / "tests.dat"), kBank);
}

// Makes a directory refuse new files while its files stay writable, as a kit the pupil
// may not change does; undone with the object. Root passes over permissions, so for
// root the directory is made immutable.
class TLockedDirectory {
 public:
  explicit TLockedDirectory(const fs::path& dir) : dir_(dir) {
    if (::geteuid() != 0) {
      // Without write permission on the directory no entry can be added, renamed or removed, yet
      // existing files keep their own permissions.
      locked_ = ::chmod(dir.c_str(), 0555) == 0;
      return;
    }
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      // Read, changed and written back, so that the directory's other flags survive.
      flags |= FS_IMMUTABLE_FL;
      locked_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~TLockedDirectory() {
    // Takes the same branch as the constructor, so the effective user must not change in between.
    if (::geteuid() != 0) {
      ::chmod(dir_.c_str(), 0755);
      return;
    }
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool Locked() const { return locked_; }

 private:
  fs::path dir_;
  int fd_ = -1;
  // Stays false when the file system or missing privileges refuse the lock; the tests then skip.
  bool locked_ = false;
};

TEST(TestHandOff, LockedDownKitWritesTestsDatInPlace) {
  TScratchDir dir;
  const fs::path kit = dir.Path() / "kit";
  WriteFile(kit / "bank.dat", kBank);
  // Longer than the new bank, 41 bytes against 11, so writing in place without cutting the file
  // would leave a tail of old text.
  WriteFile(kit / "tests.dat", "an older and longer bank than the new one");
  // Declared after the scratch directory and so destroyed first: the kit is unlocked before the
  // scratch directory's destructor runs.
  TLockedDirectory locked(kit);
  if (!locked.Locked()) GTEST_SKIP() << "this file system cannot lock a directory";
  ASSERT_NE(::access((kit / "new").c_str(), F_OK), 0);
  TStarts starts;
  EXPECT_EQ(RunRow(kit, 0, {"bank.dat"}, &starts).Outcome, TRunOutcome::Started);
  EXPECT_EQ(ReadFile(kit / "tests.dat"), kBank);
  // A kit without a tests.dat to write: nothing can be done.
  EXPECT_EQ(RunRow(kit, 0, {"missing.dat"}, &starts).Outcome, TRunOutcome::CannotOpenBank);
}

TEST(TestHandOff, LockedDownKitWithoutTestsDatCannotRun) {
  TScratchDir dir;
  const fs::path kit = dir.Path() / "kit";
  WriteFile(kit / "bank.dat", kBank);
  TLockedDirectory locked(kit);
  if (!locked.Locked()) GTEST_SKIP() << "this file system cannot lock a directory";
  TStarts starts;
  // The bank can be read, but there is no tests.dat to overwrite and none can be created, so the
  // run ends before the starter.
  EXPECT_EQ(RunRow(kit, 0, {"bank.dat"}, &starts).Outcome, TRunOutcome::CannotWriteTests);
  EXPECT_TRUE(starts.Programs.empty());
}

// The number of a process that has ended.
pid_t EndedProcess() {
  // Waiting for the child matters: until it is collected its number still belongs to a process and
  // would look alive.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(StaleCopies, OnlyOldCopiesOfEndedLaunchersGo) {
  TScratchDir dir;
  const std::string ended = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getpid());
  // An hour back stands for a copy nobody is writing any more; files not set back keep the present
  // time and count as fresh.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct TCase {
    std::string Name;
    bool Old;
    bool Stale;
  };
  // A stale name needs the right prefix, a process number and a counter, and that process must
  // have ended. Two rows meet all this and are old, with counters 0 and 17.
  const TCase cases[] = {
      {".tests.dat." + ended + ".0.tmp", true, true},
      {".tests.dat." + ended + ".17.tmp", true, true},
      {".tests.dat." + ended + ".1.tmp", false, false},  // still being written elsewhere
      {".tests.dat." + alive + ".0.tmp", true, false},   // its launcher runs
      {".tests.dat.x.0.tmp", true, false},
      {".tests.dat." + ended + ".tmp", true, false},
      {".other.dat." + ended + ".0.tmp", true, false},
      {"tests.dat", true, false},
  };
  for (const TCase& c : cases) {
    WriteFile(dir.Path() / c.Name, "copy");
    if (c.Old) fs::last_write_time(dir.Path() / c.Name, old);
  }
  std::vector<std::string> found;
  for (const fs::path& path : FindStaleCopies(dir.Path(), "tests.dat")) {
    found.push_back(path.filename().string());
  }
  for (const TCase& c : cases) {
    // Counting instead of searching also catches a copy that is listed twice.
    EXPECT_EQ(std::count(found.begin(), found.end(), c.Name), c.Stale ? 1 : 0) << c.Name;
  }
  // Runs after the search, which must leave the files there; the result is the number removed, and
  // the loop below checks that the other six remain.
  EXPECT_EQ(RemoveStaleCopies(dir.Path(), "tests.dat"), 2);
  for (const TCase& c : cases) EXPECT_EQ(fs::exists(dir.Path() / c.Name), !c.Stale) << c.Name;
}

}  // namespace
