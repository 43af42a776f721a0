// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/AnswerLog.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

using TRuns = std::map<std::string, std::string>;

// Exercises the answer log at two levels: its frames as plain bytes, and a running log in a
// scratch directory that is shut down, contended for or deleted from under it. A helper opens the
// log, starts it and gathers what its callbacks tell. Appends get rising sequence numbers; Flush()
// waits for them, and the callbacks then report how far the log is durable and hand on each run's
// latest record. The helper's mutex guards all that the callbacks write.
TEST(AnswerLogTest, FramesReadBackUpToTheFirstBrokenOne) {
  const std::string a1 = TAnswerLog::Frame("a.json", "{\"n\":1}");
  const std::string b1 = TAnswerLog::Frame("b.json", "{\"n\":1}");
  const std::string a2 = TAnswerLog::Frame("a.json", "{\"n\":2}");
  std::string flipped = a2;
  // One bit changes and the length does not, so the checksum alone can give it away.
  flipped.back() ^= 1;
  // Taken is the number of bytes up to the end of the last good frame. Whatever follows a broken
  // frame is left unread, even the whole b1 after the flipped one.
  const struct {
    const char* Name;
    std::string Log;
    TRuns Expected;
    size_t Taken;
  } cases[] = {
      {"empty", "", {}, 0},
      {"whole frames, a later one of a run replacing the earlier",
       a1 + b1 + a2,
       {{"a.json", "{\"n\":2}"}, {"b.json", "{\"n\":1}"}},
       a1.size() + b1.size() + a2.size()},
      {"the last frame cut short",
       a1 + b1 + a2.substr(0, a2.size() - 3),
       {{"a.json", "{\"n\":1}"}, {"b.json", "{\"n\":1}"}},
       a1.size() + b1.size()},
      {"a length cut short", a1 + a2.substr(0, 3), {{"a.json", "{\"n\":1}"}}, a1.size()},
      {"a checksum that fails ends the log",
       a1 + flipped + b1,
       {{"a.json", "{\"n\":1}"}},
       a1.size()},
      {"a length past any record", std::string("\xff\xff\xff\x7f") + "abcd" + a1, {}, 0},
  };
  for (const auto& c : cases) {
    TRuns read;
    EXPECT_EQ(TAnswerLog::ReadFrames(c.Log, &read), c.Taken) << c.Name;
    EXPECT_EQ(read, c.Expected) << c.Name;
  }
}

// A log started in a directory, with what it tells kept.
struct TOpenLog {
  // Open() must come before Start(): it takes the log and fills replayed with the runs an earlier
  // server left. The callbacks keep this pointer, so the object must stay where it was made.
  explicit TOpenLog(const fs::path& directory) {
    std::string error;
    opened = log.Open(directory, &replayed, &error);
    EXPECT_TRUE(opened) << error;
    if (!opened) return;
    EXPECT_TRUE(log.Start([this](uint64_t durable) { Durable(durable); },
                          [this](const std::string& trouble) { Trouble(trouble); },
                          [this](const std::string& name, const std::string& bytes) {
                            std::lock_guard<std::mutex> lock(mutex);
                            records[name] = bytes;
                          },
                          &error))
        << error;
  }
  void Durable(uint64_t durable) {
    {
      // The lock is let go before the notify, so a woken waiter need not wait for it again.
      std::lock_guard<std::mutex> lock(mutex);
      told = durable;
    }
    toldChanged.notify_all();
  }
  // The log tells the sequence just after Flush() may return: the last told within a
  // few seconds of reaching sequence.
  uint64_t ToldOnce(uint64_t sequence) {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked under the lock before waiting, so a sequence told earlier is not
    // missed. On a timeout the last value told is returned, and the caller's comparison shows it.
    toldChanged.wait_for(lock, std::chrono::seconds(5), [&] { return told >= sequence; });
    return told;
  }
  void Trouble(const std::string& trouble) {
    std::lock_guard<std::mutex> lock(mutex);
    troubles.push_back(trouble);
  }
  std::vector<std::string> Troubles() {
    std::lock_guard<std::mutex> lock(mutex);
    return troubles;
  }

  TAnswerLog log;
  bool opened = false;
  TRuns replayed;
  std::mutex mutex;
  std::condition_variable toldChanged;
  uint64_t told = 0;
  TRuns records;
  std::vector<std::string> troubles;
};

TEST(AnswerLogTest, WhatWasDurableIsReadBackByTheNextServerAndOneServerHoldsTheLog) {
  TScratchDir dir;
  TRuns expected;
  {
    TOpenLog first(dir.Path());
    uint64_t last = 0;
    for (int k = 0; k < 50; ++k) {
      // Fifty appends go to seven names, so later ones replace earlier ones: r0.json ends with 49,
      // and r1.json to r6.json with 43 to 48.
      const std::string name = "r" + std::to_string(k % 7) + ".json";
      const std::string bytes = "{\"answers\":" + std::to_string(k) + "}";
      last = first.log.Append(name, bytes);
      expected[name] = bytes;
    }
    first.log.Flush();
    EXPECT_EQ(first.log.Durable(), last);
    EXPECT_FALSE(first.log.Failing());
    // Waits for the callback before the records are looked at, since Flush() may return ahead of
    // it.
    EXPECT_EQ(first.ToldOnce(last), last);
    {
      std::lock_guard<std::mutex> lock(first.mutex);
      EXPECT_EQ(first.records, expected) << "each run's record handed on once durable";
    }
    // The first log is still open in this block, which is why this Open() has to fail.
    TAnswerLog second;
    TRuns replayed;
    std::string error;
    EXPECT_FALSE(second.Open(dir.Path(), &replayed, &error));
    EXPECT_NE(error.find("другой сервер"), std::string::npos) << error;
  }
  // Comes after the block on purpose: the first log must be gone before another can take the
  // directory.
  TOpenLog next(dir.Path());
  EXPECT_EQ(next.replayed, expected);
  // Started, the log is empty again: the runs are in their record files by then.
  EXPECT_EQ(fs::file_size(dir.Path() / TAnswerLog::kAnswerLogName), 0u);
}

TEST(AnswerLogTest, ARemovedDirectoryFailsOnceAndEverythingIsWrittenWhenItComesBack) {
  TScratchDir scratch;
  const fs::path dir = scratch.Path() / "results";
  fs::create_directories(dir);
  TOpenLog open(dir);
  open.log.Append("a.json", "a1");
  open.log.Flush();
  // Deletes the directory while the log is running, with a.json already durable once.
  fs::remove_all(dir);
  open.log.Append("a.json", "a2");
  open.log.Append("b.json", "b1");
  open.log.Flush();
  // Flush() returns even though the new appends could not be saved, so the caller has to ask about
  // the failure.
  EXPECT_TRUE(open.log.Failing());
  // The log makes the directory again at its next try, and writes every run afresh.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Recovery happens on the log's own time, so it is polled for, with a limit that keeps a stuck
  // log from hanging the test.
  while (open.log.Failing() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(open.log.Failing());
  const std::vector<std::string> troubles = open.Troubles();
  ASSERT_EQ(troubles.size(), 2u) << "told once when it failed and once when it works again";
  EXPECT_NE(troubles[0].find("удалён"), std::string::npos) << troubles[0];
  // An empty text is how the log tells that it works again.
  EXPECT_EQ(troubles[1], "");
  // Three appends in all: the numbering goes on through the failure.
  EXPECT_EQ(open.log.Durable(), 3u);
  TRuns read;
  TAnswerLog::ReadFrames(ReadFile(dir / TAnswerLog::kAnswerLogName), &read);
  // The new file holds the latest record of each run; a1 was replaced by a2.
  EXPECT_EQ(read, (TRuns{{"a.json", "a2"}, {"b.json", "b1"}}));
  std::lock_guard<std::mutex> lock(open.mutex);
  EXPECT_EQ(open.records, (TRuns{{"a.json", "a2"}, {"b.json", "b1"}}));
}

}  // namespace
