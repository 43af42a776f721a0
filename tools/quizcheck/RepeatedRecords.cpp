#include "tools/quizcheck/RepeatedRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "platform/HugePages.h"

namespace {

// The wrong answers in an order of their own, for comparing two records.
std::vector<std::string_view> SortedWrongAnswers(const TQuestion& question) {
  std::vector<std::string_view> answers;
  for (int32_t a = 1; a < question.AnswerCount(); ++a) answers.push_back(question.Answer(a));
  std::sort(answers.begin(), answers.end());
  return answers;
}

// Same text, same correct answer, same wrong answers in any order.
bool SameRecord(const TQuestion& a, const TQuestion& b) {
  return a.Text() == b.Text() && a.AnswerCount() == b.AnswerCount() &&
         (a.AnswerCount() == 0 || a.Answer(0) == b.Answer(0)) &&
         SortedWrongAnswers(a) == SortedWrongAnswers(b);
}

// Spreads every bit of h over all bits, the top ones above all.
uint64_t Mixed(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// A hash of a text eight bytes at a step: the texts are short, and a bank has millions.
// Two words a step go to two hashes of their own, which the processor works on side
// by side.
uint64_t TextHash(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  constexpr uint64_t kOtherMultiplier = 0xD6E8FEB86659FD93ull;
  uint64_t h = text.size() * kMultiplier;
  uint64_t other = ~h;
  size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    uint64_t word, next;
    std::memcpy(&word, text.data() + i, 8);
    std::memcpy(&next, text.data() + i + 8, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
    other = (other ^ next) * kOtherMultiplier;
    other ^= other >> 31;
  }
  h ^= (other << 23) | (other >> 41);
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  // The last bytes, read whole: overlapping what was read, or in two halves that may
  // overlap each other.
  const char* const end = text.data() + text.size();
  uint64_t tail = 0;
  if (text.size() >= 8) {
    std::memcpy(&tail, end - 8, 8);
  } else if (text.size() >= 4) {
    uint32_t low, high;
    std::memcpy(&low, text.data(), 4);
    std::memcpy(&high, end - 4, 4);
    tail = low | uint64_t{high} << 32;
  } else if (!text.empty()) {
    tail = static_cast<unsigned char>(text[0]) |
           uint64_t{static_cast<unsigned char>(text[text.size() / 2])} << 8 |
           uint64_t{static_cast<unsigned char>(end[-1])} << 16;
  }
  return Mixed((h ^ tail) * kMultiplier);
}

uint64_t RecordHash(const TQuestion& question) {
  uint64_t h = TextHash(question.Text()) * 31 + static_cast<uint64_t>(question.AnswerCount());
  if (question.AnswerCount() > 0) h = h * 31 + TextHash(question.Answer(0));
  // The wrong answers' order does not count, so neither does it in the sum.
  for (int32_t a = 1; a < question.AnswerCount(); ++a) h += TextHash(question.Answer(a));
  return Mixed(h);
}

// A question's index under the top half of its text's hash, in one word: sorting the
// words sorts by the hash, then by the index. A bank file holds far fewer than 2^32
// questions.
constexpr int kIndexBits = 32;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;

uint64_t Keyed(uint64_t hash, size_t question) {
  return (hash & ~kIndexMask) | static_cast<uint64_t>(question);
}

// The keys whose hash may be met more than once, in their order: each hash's top bits
// marked in one bitmap as met and in another as met again. Most texts are met once,
// and the bitmaps, about a byte a key, stay in the cache, where sorting every key
// would not.
std::vector<uint64_t> KeysMetAgain(const std::vector<uint64_t>& keys) {
  int bits = 12;
  while (bits < 64 - kIndexBits && (uint64_t{1} << bits) < 8 * uint64_t{keys.size()}) ++bits;
  const int shift = 64 - bits;
  std::vector<uint64_t> met((size_t{1} << bits) / 64, 0);
  std::vector<uint64_t> again(met.size(), 0);
  for (const uint64_t key : keys) {
    const uint64_t mark = key >> shift;
    const uint64_t bit = uint64_t{1} << (mark % 64);
    again[mark / 64] |= met[mark / 64] & bit;
    met[mark / 64] |= bit;
  }
  std::vector<uint64_t> repeated;
  for (const uint64_t key : keys) {
    const uint64_t mark = key >> shift;
    if (again[mark / 64] & (uint64_t{1} << (mark % 64))) repeated.push_back(key);
  }
  return repeated;
}

// A bucket of at most this many keys is sorted by insertion.
constexpr std::ptrdiff_t kSmallBucket = 16;

// Keys in order: put in buckets by their top bits in one pass, then each small bucket
// sorted on its own, all within the cache.
void SortKeys(std::vector<uint64_t>* keys) {
  if (keys->size() < 2) return;
  int bits = 1;
  // About four keys a bucket: the counts stay small beside the keys.
  while (bits < 24 && (size_t{4} << bits) < keys->size()) ++bits;
  const int shift = 64 - bits;
  std::vector<uint32_t> bucketStart((size_t{1} << bits) + 1, 0);
  for (const uint64_t key : *keys) ++bucketStart[(key >> shift) + 1];
  for (size_t b = 1; b < bucketStart.size(); ++b) bucketStart[b] += bucketStart[b - 1];
  std::vector<uint64_t> sorted;
  sorted.reserve(keys->size());
  AdviseHugePages(sorted.data(), sorted.capacity() * sizeof(uint64_t));
  sorted.resize(keys->size());
  std::vector<uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
  for (const uint64_t key : *keys) sorted[next[key >> shift]++] = key;
  for (size_t b = 0; b + 1 < bucketStart.size(); ++b) {
    uint64_t* const first = sorted.data() + bucketStart[b];
    uint64_t* const last = sorted.data() + bucketStart[b + 1];
    if (last - first > kSmallBucket) {
      std::sort(first, last);
      continue;
    }
    // A few keys: by insertion, without a call.
    for (uint64_t* p = first + 1; p < last; ++p) {
      const uint64_t key = *p;
      uint64_t* q = p;
      for (; q > first && q[-1] > key; --q) *q = q[-1];
      *q = key;
    }
  }
  keys->swap(sorted);
}

// Records sorted by their whole hash: each one the same as an earlier one, with the
// first such.
void AddRepeats(const TBank& bank, std::span<const std::pair<uint64_t, size_t>> keyed,
                std::vector<TRepeat>* repeats) {
  for (size_t group = 0; group < keyed.size();) {
    size_t end = group + 1;
    while (end < keyed.size() && keyed[end].first == keyed[group].first) ++end;
    for (size_t later = group + 1; later < end; ++later) {
      const TQuestion& question = bank[keyed[later].second];
      for (size_t earlier = group; earlier < later; ++earlier) {
        if (!SameRecord(bank[keyed[earlier].second], question)) continue;
        repeats->push_back({keyed[later].second, keyed[earlier].second});
        break;
      }
    }
    group = end;
  }
}

}  // namespace

// Records are sorted by a hash of their question's text, not put in a hash table: a bank
// of millions of questions would spend its time waiting for memory. Only texts met more
// than once have their answers hashed too.
std::vector<TRepeat> FindRepeatedRecords(const TBank& bank) {
  std::vector<uint64_t> keys;
  keys.reserve(bank.size());
  AdviseHugePages(keys.data(), keys.capacity() * sizeof(uint64_t));
  for (size_t q = 0; q < bank.size(); ++q) {
    const std::string_view text = bank[q].Text();
    if (!text.empty()) keys.push_back(Keyed(TextHash(text), q));
  }
  keys = KeysMetAgain(keys);
  SortKeys(&keys);
  std::vector<TRepeat> repeats;
  std::vector<std::pair<uint64_t, size_t>> keyed;  // hash of the whole record, question
  for (size_t group = 0; group < keys.size();) {
    size_t end = group + 1;
    while (end < keys.size() && (keys[end] & ~kIndexMask) == (keys[group] & ~kIndexMask)) ++end;
    if (end - group > 1) {
      keyed.clear();
      for (size_t i = group; i < end; ++i) {
        const size_t q = keys[i] & kIndexMask;
        keyed.emplace_back(RecordHash(bank[q]), q);
      }
      std::sort(keyed.begin(), keyed.end());
      AddRepeats(bank, keyed, &repeats);
    }
    group = end;
  }
  return repeats;
}
