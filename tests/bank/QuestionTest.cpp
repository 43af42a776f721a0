// SPDX-License-Identifier: GPL-3.0-or-later
// The bank keeps its texts in one buffer and its questions as views into it: what is
// put in comes out, however long the texts and however many the answers, and a copied
// or moved bank still shows its own texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/PlainBankReader.h"
#include "kit/bank/LoadBank.h"

namespace {

struct TMade {
  std::string Text;
  std::vector<std::string> Answers;
};

const std::vector<TMade> kMade = {
    {"short", {"a", "b", "c", "d"}},
    {"", {}},
    {std::string(300, 'q'), {"x"}},                      // a text too long for a byte
    {"five", {"1", "2", "3", "4", "5"}},                 // more answers than fit inline
    {"long answer", {"a", std::string(1000, 'z'), ""}},  // one answer too long for a byte
    {"many", std::vector<std::string>(40, "m")},
};

TBank Make() {
  TBank bank;
  for (const TMade& made : kMade) {
    TQuestion& question = bank.emplace_back(made.Text, static_cast<int32_t>(made.Answers.size()));
    for (const std::string& answer : made.Answers) question.AddAnswer(answer);
  }
  return bank;
}

void ExpectMade(const TBank& bank) {
  ASSERT_EQ(bank.size(), kMade.size());
  for (size_t q = 0; q < kMade.size(); ++q) {
    EXPECT_EQ(bank[q].Text(), kMade[q].Text) << q;
    EXPECT_EQ(bank[q].Answers(), kMade[q].Answers) << q;
    ASSERT_EQ(bank[q].AnswerCount(), static_cast<int32_t>(kMade[q].Answers.size())) << q;
    for (int32_t a = 0; a < bank[q].AnswerCount(); ++a) {
      EXPECT_EQ(bank[q].Answer(a), kMade[q].Answers[static_cast<size_t>(a)]) << q << " " << a;
    }
    EXPECT_TRUE(bank[q].Answer(bank[q].AnswerCount()).empty());
  }
}

TEST(Bank, KeepsWhatIsPutInWhateverItsShape) { ExpectMade(Make()); }

TEST(Bank, CopiedOrMovedBankShowsItsOwnTexts) {
  TBank copy;
  TBank moved;
  {
    TBank original = Make();
    copy = original;
    moved = std::move(original);
  }
  ExpectMade(copy);
  ExpectMade(moved);
  const TBank again(copy);
  ExpectMade(again);
}

// Lines of every length around the reader's 16-byte blocks and its 254-character reads,
// with a CR, a CR LF or a NUL at every place: the reader writes each text over the
// bytes it has read, so a text must never overwrite bytes still to be read.
TEST(LoadBank, EveryLineShapeReadsAsThePlainReaderReadsIt) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (size_t n = 240; n <= 260; ++n) lengths.push_back(n);
  const std::vector<std::string> marks = {"", "\r", "\r\n", std::string(1, '\0'), "\r\r", "\x1A"};
  for (const size_t length : lengths) {
    for (const std::string& mark : marks) {
      for (size_t at = 0; at <= length; at += (length > 40 ? 7 : 1)) {
        std::string line(length, 'a');
        for (size_t i = 0; i < length; ++i) line[i] = static_cast<char>('a' + (i * 7 + at) % 26);
        line.insert(at, mark);
        // A short bank where writing lags reading by little, then the same lines again
        // after enough records that it lags by many blocks.
        std::string bytes = "Q\n3\n" + line + "\n" + line + "\r\n" + line + "\n\n";
        for (int r = 0; r < 3; ++r) bytes += "Q" + std::to_string(r) + "\n1 rest\n" + line + "\n\n";
        bytes += line + "\n2\n" + line + "\nlast";
        const TBank bank = LoadBank(bytes);
        std::vector<TPlainQuestion> read;
        for (const TQuestion& q : bank) read.push_back({std::string(q.Text()), q.Answers()});
        ASSERT_EQ(read, ReadBankPlainly(bytes)) << "length " << length << " at " << at;
        ASSERT_EQ(read,
                  [&] {
                    std::vector<TPlainQuestion> moved;
                    for (const TQuestion& q : LoadBank(std::string(bytes))) {
                      moved.push_back({std::string(q.Text()), q.Answers()});
                    }
                    return moved;
                  }())
            << "length " << length << " at " << at;
      }
    }
  }
}

}  // namespace
