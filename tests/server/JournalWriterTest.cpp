// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include "server/JournalWriter.h"
#include "tests/common/ScratchDir.h"

namespace {

TEST(JournalWriterTest, ARecordHandedOverWhileTheWriterIsBusyReplacesTheVersionWaiting) {
  TScratchDir dir;
  std::promise<void> busy;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> failed;
  // Declared after the promises and the list, so the writer is destroyed before the things its
  // callback refers to.
  auto writer = std::make_unique<TJournalWriter>(
      dir.Path(), [&](const std::string& name, const std::string& error) {
        failed.push_back(name);
        EXPECT_NE(error.find("No such file"), std::string::npos) << error;
        // The writer is held here while the server hands over more.
        if (failed.size() == 1) {
          // Done for the first failure only, as a promise can be fulfilled once and a second
          // set_value would throw.
          busy.set_value();
          released.wait();
        }
      });
  // The folder "missing" does not exist, so this write fails and the callback holds the writer's
  // thread.
  writer->Put("missing/first.json", "{}");
  busy.get_future().wait();
  // None of these can be written until the release: a2 takes the place of a1 and a3 that of a2,
  // which makes two replacements, while b1 waits untouched.
  writer->Put("a.json", "a1");
  writer->Put("b.json", "b1");
  writer->Put("a.json", "a2");
  writer->Put("a.json", "a3");
  release.set_value();
  writer->Flush();
  EXPECT_EQ(writer->Coalesced(), 2);
  EXPECT_EQ(DirectoryFiles(dir.Path()),
            (std::map<std::string, std::string>{{"a.json", "a3"}, {"b.json", "b1"}}));
  EXPECT_EQ(failed, std::vector<std::string>{"missing/first.json"});
}

TEST(JournalWriterTest, EveryRecordHandedOverIsWrittenBeforeTheWriterGoes) {
  TScratchDir dir;
  std::map<std::string, std::string> expected;
  {
    TJournalWriter writer(dir.Path(), nullptr);
    // Ten names, four versions each: r3.json gets 3, 13, 23 and 33, and must end as 33. No Flush
    // is called, so the destructor alone has to finish the writing.
    for (int k = 0; k < 40; ++k) {
      const std::string name = "r" + std::to_string(k % 10) + ".json";
      writer.Put(name, std::to_string(k));
      expected[name] = std::to_string(k);
    }
  }
  EXPECT_EQ(DirectoryFiles(dir.Path()), expected) << "the latest of each, and no temporary";
}

}  // namespace
