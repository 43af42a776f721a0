// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/RepeatedRecords.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>

namespace {

// A record as compared: its wrong answers in an order of their own.
struct TRecordKey {
  std::string_view Text;
  int32_t Count = 0;
  std::string_view Correct;
  std::vector<std::string_view> Wrong;
  size_t Index = 0;

  // Index comes last, so identical records sort by their place in the list; SameRecord leaves it
  // out, since two repeats always differ there.
  auto Tie() const { return std::tie(Text, Count, Correct, Wrong, Index); }
  bool SameRecord(const TRecordKey& other) const {
    return Text == other.Text && Count == other.Count && Correct == other.Correct &&
           Wrong == other.Wrong;
  }
};

// Answer 0 is the correct one and is kept apart. The rest are sorted, so wrong answers "b", "a"
// and "a", "b" give equal keys. With no answers, Correct and Wrong stay empty.
TRecordKey KeyOf(const TQuestion& question, size_t index) {
  TRecordKey key{question.Text(), question.AnswerCount(), {}, {}, index};
  if (key.Count > 0) key.Correct = question.Answer(0);
  for (int32_t a = 1; a < key.Count; ++a) key.Wrong.push_back(question.Answer(a));
  std::sort(key.Wrong.begin(), key.Wrong.end());
  return key;
}

}  // namespace

// Sorted by text first: only the few texts met more than once have their answers
// compared.
std::vector<TRepeat> FindRepeatedRecords(const std::vector<const TQuestion*>& records) {
  std::vector<std::pair<std::string_view, size_t>> texts;
  texts.reserve(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    if (!records[r]->Text().empty()) texts.emplace_back(records[r]->Text(), r);
  }
  // Brings equal texts together, so the loop below finds each group as one run [first, end).
  std::sort(texts.begin(), texts.end());
  std::vector<TRepeat> repeats;
  std::vector<TRecordKey> group;
  for (size_t first = 0; first < texts.size();) {
    size_t end = first + 1;
    while (end < texts.size() && texts[end].first == texts[first].first) ++end;
    if (end - first > 1) {
      group.clear();
      for (size_t i = first; i < end; ++i) {
        group.push_back(KeyOf(*records[texts[i].second], texts[i].second));
      }
      // Identical records must be neighbours here, because the scan compares each one with the
      // start of the current run only. If records 2, 5 and 9 are the same, the result gets {5, 2}
      // and {9, 2}, not {9, 5}.
      std::sort(group.begin(), group.end(),
                [](const TRecordKey& a, const TRecordKey& b) { return a.Tie() < b.Tie(); });
      // Within a run of the same record the first is the earliest.
      for (size_t i = 1, runStart = 0; i < group.size(); ++i) {
        if (!group[i].SameRecord(group[runStart])) {
          runStart = i;
          continue;
        }
        repeats.push_back({group[i].Index, group[runStart].Index});
      }
    }
    first = end;
  }
  return repeats;
}

// The pointers are pushed in bank order, so the indices in the result are indices into the bank.
std::vector<TRepeat> FindRepeatedRecords(const TBank& bank) {
  std::vector<const TQuestion*> records;
  records.reserve(bank.size());
  for (size_t q = 0; q < bank.size(); ++q) records.push_back(&bank[q]);
  return FindRepeatedRecords(records);
}
