// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The texts of a whole bank in one buffer, each question's texts side by side (question
// text, then its answers in file order), and the lengths of the texts of the few
// questions whose lengths do not fit inside the question itself.
struct TBankTexts {
  std::string Bytes;
  size_t Used = 0;  // Bytes past this hold nothing of the bank
  std::vector<uint32_t> Lengths;
};

// One question of a bank: its text and its answers (the correct one first, as in the
// file). Where a run shows the correct answer is the run's, not the question's. A view
// into its bank's texts: valid as long as the bank is, wherever the bank is moved.
class TQuestion {
  // The question's place in its bank's texts; first, so that the question stays small.
  TBankTexts* texts_;
  uint32_t start_;  // where the question text begins in texts_->Bytes

 public:
  // Appends the next answer in file order. Only for the last question of its bank.
  void AddAnswer(std::string_view answer);
  int32_t AnswerCount() const { return answerCount_; }
  // The answer at 0 .. AnswerCount() - 1; answer 0 is the correct one.
  std::string_view Answer(int32_t index) const {
    return index < 0 || index >= answerCount_ ? std::string_view() : TextAt(index + 1);
  }
  std::string_view Text() const { return TextAt(0); }
  // Every answer in file order.
  std::vector<std::string> Answers() const;
  // The text, then the answers in file order, as many as `out` holds: how many it got.
  // One step a text, where asking for each answer counts its place from the start.
  size_t TextsInto(std::span<std::string_view> out) const {
    const size_t n = std::min(out.size(), static_cast<size_t>(answerCount_) + 1);
    size_t offset = start_;
    for (size_t k = 0; k < n; ++k) {
      const uint32_t length = Length(static_cast<int32_t>(k));
      out[k] = std::string_view(texts_->Bytes.data() + offset, length);
      offset += length;
    }
    return n;
  }

 private:
  friend class TBank;
  // A question of at most this many texts (question and answers), each shorter than 256
  // bytes, keeps their lengths in itself; any other keeps them in its bank's Lengths.
  static constexpr int kInlineTexts = 5;
  static constexpr uint32_t kInlineLengthLimit = 256;  // a length below this fits a byte

  TQuestion(TBankTexts* texts, size_t start)
      : texts_(texts), start_(static_cast<uint32_t>(start)) {}
  // Inline: the checker asks for every text of every question.
  std::string_view TextAt(int32_t index) const {
    size_t offset = start_;
    for (int32_t k = 0; k < index; ++k) offset += Length(k);
    return std::string_view(texts_->Bytes.data() + offset, Length(index));
  }
  uint32_t Length(int32_t index) const {
    // Lengths kept inside are fewer than kInlineTexts: said so for the compiler.
    if (!lengthsOut_ && index < kInlineTexts) return lengths_[index];
    return texts_->Lengths[LengthsAt() + static_cast<uint32_t>(index)];
  }
  uint32_t LengthsAt() const {
    uint32_t at;
    std::memcpy(&at, lengths_, sizeof at);
    return at;
  }
  void MoveLengthsOut();

  int16_t answerCount_ = 0;             // the reader's counts stop at kMaxAnswerCount
  bool lengthsOut_ = false;             // lengths in texts_->Lengths from LengthsAt() on
  uint8_t lengths_[kInlineTexts] = {};  // or, with lengthsOut_, where they begin there
};

// The question bank: questions in file order, built once and never changed, their
// texts in one buffer that the bank owns (for a loaded bank: the file's own bytes).
// Once built it is only read, so every run of a test can share one.
class TBank {
 public:
  TBank() = default;
  TBank(TBank&& other) noexcept = default;
  TBank& operator=(TBank&& other) noexcept = default;
  TBank(const TBank& other);
  TBank& operator=(const TBank& other);

  size_t size() const { return questions_.size(); }
  bool empty() const { return questions_.empty(); }
  TQuestion& operator[](size_t index) { return questions_[index]; }
  const TQuestion& operator[](size_t index) const { return questions_[index]; }
  auto begin() { return questions_.begin(); }
  auto end() { return questions_.end(); }
  auto begin() const { return questions_.begin(); }
  auto end() const { return questions_.end(); }

  // Appends a question with this text; its answers follow with AddAnswer. The count is
  // a hint of how many.
  TQuestion& emplace_back(std::string_view text, int32_t answerCount = 0);

  // For the reader, which writes the texts over the bytes it has read: takes the bytes
  // and room for about this many questions.
  void Adopt(std::string bytes, size_t questions);
  // Appends a question whose texts (the question, then `count` answers) lie side by side
  // at `start` in the adopted bytes, with these lengths. Inline for the usual question, of
  // a few short texts, in the room set aside: the reader calls it once a question.
  void AddRead(size_t start, const uint32_t* lengths, int32_t count) {
    if (questions_.size() < questions_.capacity() && AddWithLengthsInside(start, lengths, count)) {
      return;
    }
    AddReadOutOfLine(start, lengths, count);
  }
  // The adopted bytes hold texts up to here; the rest is dropped.
  void SetUsed(size_t used) {
    texts_->Used = used;
    texts_->Bytes.resize(used);
  }
  char* Data() { return texts_->Bytes.data(); }

 private:
  // Appends the question when its lengths fit inside it; false, with nothing appended,
  // when they do not.
  bool AddWithLengthsInside(size_t start, const uint32_t* lengths, int32_t count) {
    if (count >= TQuestion::kInlineTexts) return false;
    uint32_t longest = 0;
    // count is below kInlineTexts here: said again in the loops for the compiler.
    for (int32_t k = 0; k <= count && k < TQuestion::kInlineTexts; ++k) longest |= lengths[k];
    if (longest >= TQuestion::kInlineLengthLimit) return false;
    TQuestion& question = questions_.emplace_back(TQuestion(texts_.get(), start));
    question.answerCount_ = static_cast<int16_t>(count);
    for (int32_t k = 0; k <= count && k < TQuestion::kInlineTexts; ++k) {
      question.lengths_[k] = static_cast<uint8_t>(lengths[k]);
    }
    return true;
  }
  void AddReadOutOfLine(size_t start, const uint32_t* lengths, int32_t count);

  std::unique_ptr<TBankTexts> texts_ = std::make_unique<TBankTexts>();
  std::vector<TQuestion> questions_;
};
