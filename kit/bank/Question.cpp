// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/bank/Question.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends a text behind the last one, growing the buffer when it is full.
void AppendText(TBankTexts& texts, std::string_view text) {
  // Used, not the size, marks where the texts end. Growth at least doubles the buffer: with 100
  // bytes all used, adding 10 resizes it to 200, so many small appends stay cheap.
  if (texts.Bytes.size() < texts.Used + text.size()) {
    texts.Bytes.resize(std::max(2 * texts.Bytes.size(), texts.Used + text.size()));
  }
  if (!text.empty()) std::memcpy(texts.Bytes.data() + texts.Used, text.data(), text.size());
  texts.Used += text.size();
}

}  // namespace

void TQuestion::MoveLengthsOut() {
  const auto at = static_cast<uint32_t>(texts_->Lengths.size());
  // Copy every length before the next step: the start index is stored over the first four bytes of
  // lengths_.
  for (int32_t k = 0; k <= answerCount_; ++k) texts_->Lengths.push_back(lengths_[k]);
  std::memcpy(lengths_, &at, sizeof at);
  lengthsOut_ = true;
}

void TQuestion::AddAnswer(std::string_view answer) {
  AppendText(*texts_, answer);
  ++answerCount_;
  // Five lengths fit inside: the question's and four answers'. A fifth answer, or one of 256 bytes
  // or more, moves them out. The count steps back meanwhile so that only the lengths already
  // stored are copied; the new one is pushed below.
  if (!lengthsOut_ && (answerCount_ >= kInlineTexts || answer.size() >= kInlineLengthLimit)) {
    --answerCount_;
    MoveLengthsOut();
    ++answerCount_;
  }
  if (lengthsOut_) {
    texts_->Lengths.push_back(static_cast<uint32_t>(answer.size()));
  } else {
    lengths_[answerCount_] = static_cast<uint8_t>(answer.size());
  }
}

std::vector<std::string> TQuestion::Answers() const {
  std::vector<std::string> answers;
  answers.reserve(static_cast<size_t>(answerCount_));
  // A running offset finds each answer in one step, starting just past the question text. The
  // strings are copies, so they do not depend on the bank.
  size_t offset = start_ + Length(0);
  for (int32_t i = 1; i <= answerCount_; ++i) {
    const uint32_t length = Length(i);
    answers.emplace_back(texts_->Bytes.data() + offset, length);
    offset += length;
  }
  return answers;
}

TBank::TBank(const TBank& other) { *this = other; }

TBank& TBank::operator=(const TBank& other) {
  if (this == &other) return *this;
  texts_ =
      other.texts_ ? std::make_unique<TBankTexts>(*other.texts_) : std::make_unique<TBankTexts>();
  questions_ = other.questions_;
  // The copied questions still point at the other bank's texts. Their start offsets stay right,
  // since the buffer was copied whole.
  for (TQuestion& question : questions_) question.texts_ = texts_.get();
  return *this;
}

TQuestion& TBank::emplace_back(std::string_view text, int32_t /*answerCount*/) {
  if (!texts_) texts_ = std::make_unique<TBankTexts>();
  TQuestion& question = questions_.emplace_back(TQuestion(texts_.get(), texts_->Used));
  AppendText(*texts_, text);
  if (text.size() >= TQuestion::kInlineLengthLimit) {
    // With no answers yet, this pushes one zero length, which the next line replaces with the real
    // one.
    question.MoveLengthsOut();
    texts_->Lengths.back() = static_cast<uint32_t>(text.size());
  } else {
    question.lengths_[0] = static_cast<uint8_t>(text.size());
  }
  return question;
}

void TBank::Adopt(std::string bytes, size_t questions) {
  if (!texts_) texts_ = std::make_unique<TBankTexts>();
  texts_->Bytes = std::move(bytes);
  texts_->Used = 0;
  questions_.reserve(questions);
}

// A question of many or long texts, or one past the room set aside.
void TBank::AddReadOutOfLine(size_t start, const uint32_t* lengths, int32_t count) {
  // A short question also lands here when the reserved room is full; here the vector may grow.
  if (AddWithLengthsInside(start, lengths, count)) return;
  TQuestion& question = questions_.emplace_back(TQuestion(texts_.get(), start));
  question.answerCount_ = static_cast<int16_t>(count);
  const auto at = static_cast<uint32_t>(texts_->Lengths.size());
  texts_->Lengths.insert(texts_->Lengths.end(), lengths, lengths + count + 1);
  std::memcpy(question.lengths_, &at, sizeof at);
  question.lengthsOut_ = true;
}
static_assert(sizeof(TQuestion) <= 24, "a loaded bank costs its file and 24 bytes a question");
