// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/RepeatedRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kit/bank/LoadBank.h"

namespace {

// Pairs of (later, earlier) question indices, in order.
std::vector<std::pair<size_t, size_t>> Repeats(const std::string& bytes) {
  std::vector<std::pair<size_t, size_t>> pairs;
  for (const TRepeat& repeat : FindRepeatedRecords(LoadBank(bytes))) {
    pairs.emplace_back(repeat.Later, repeat.Earlier);
  }
  // The search may report its pairs in whatever order suits it. Sorting here lets the tests
  // compare against plain lists, which they must therefore write in ascending order.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// One record of the bank's format.
std::string Record(const std::string& question, const std::vector<std::string>& answers) {
  // Record("Q", {"A", "B"}) gives "Q\n2\nA\nB\n\n": the answer count stands before the answers and
  // an empty line closes the record, so records can simply be joined into a bank. The first answer
  // is the correct one, which is why swapping A and B below makes a different question, while
  // swapping B and C after A does not.
  std::string text = question + "\n" + std::to_string(answers.size()) + "\n";
  for (const std::string& answer : answers) text += answer + "\n";
  return text + "\n";
}

TEST(RepeatedRecords, OnlyTheSameTextWithTheSameAnswersRepeats) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<std::pair<size_t, size_t>> Repeats;
  } cases[] = {
      {"all different", Record("Q", {"A", "B"}) + Record("R", {"A", "B"}), {}},
      {"the same text, other answers", Record("Q", {"A", "B"}) + Record("Q", {"C", "D"}), {}},
      {"the same answers, another correct one",
       Record("Q", {"A", "B"}) + Record("Q", {"B", "A"}),
       {}},
      {"wrong answers in another order",
       Record("Q", {"A", "B", "C"}) + Record("Q", {"A", "C", "B"}),
       {{1, 0}}},
      {"an answer fewer", Record("Q", {"A", "B", "C"}) + Record("Q", {"A", "B"}), {}},
      {"three copies: each with the first",
       Record("Q", {"A"}) + Record("R", {"A"}) + Record("Q", {"A"}) + Record("Q", {"A"}),
       {{2, 0}, {3, 0}}},
      {"empty question texts are no repeats", Record("", {"A"}) + Record("", {"A"}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Repeats(c.Bytes), c.Repeats) << c.Name;
}

// Thousands of records under one question text, each with its own answers, and every
// text met once beside them: only the true repeats come out.
TEST(RepeatedRecords, ManyRecordsOfOneTextAmongManyTexts) {
  std::string bytes;
  std::vector<std::pair<size_t, size_t>> expected;
  size_t index = 0;
  for (int i = 0; i < 3000; ++i, ++index) {
    bytes += Record("Which word is spelt right?", {"w" + std::to_string(i), "x"});
  }
  for (int i = 0; i < 3000; ++i, ++index) bytes += Record("Q" + std::to_string(i), {"A", "B"});
  // The index runs on through the three loops, so these copies follow 6000 earlier records. With i
  // at 0, 1000 and 2000 the expected pairs are (6000, 0), (6001, 1000) and (6002, 2000), already
  // in the order that Repeats returns.
  for (int i = 0; i < 3000; i += 1000, ++index) {
    bytes += Record("Which word is spelt right?", {"w" + std::to_string(i), "x"});
    expected.emplace_back(index, static_cast<size_t>(i));
  }
  EXPECT_EQ(Repeats(bytes), expected);
}

}  // namespace
