/*
 * Keeps a question and its answers as length-prefixed records in one string, the question first.
 * Append writes a record; TextAt reads one and finds where the next begins, so reaching an answer
 * means walking the records before it. Returned views point into the buffer and may dangle after
 * another AddAnswer.
 */
#include "runner/bank/Question.h"

namespace {

// A length below this fits one byte; longer ones take a marker and four bytes.
constexpr unsigned char kLongLength = 0xFF;
constexpr size_t kLongLengthBytes = 5;

}  // namespace

TQuestion::TQuestion(std::string_view text, int32_t answerCount, size_t answerBytes) {
  const size_t answers = answerCount > 0 ? static_cast<size_t>(answerCount) : 0;
  // Without answerBytes, five length bytes are reserved per text, otherwise one; this is only an
  // estimate.
  packed_.reserve(text.size() + answerBytes + (answers + 1) * (answerBytes ? 1 : kLongLengthBytes));
  Append(text);
}

void TQuestion::AddAnswer(std::string_view answer) {
  Append(answer);
  ++answerCount_;
}

void TQuestion::Append(std::string_view text) {
  // A 254-byte text takes one length byte; a 255-byte one takes the marker and four more, 260
  // bytes in all.
  if (text.size() < kLongLength) {
    packed_.push_back(static_cast<char>(text.size()));
  } else {
    const auto length = static_cast<uint32_t>(text.size());
    packed_.push_back(static_cast<char>(kLongLength));
    packed_.append(reinterpret_cast<const char*>(&length), sizeof length);
  }
  packed_.append(text);
}

std::string_view TQuestion::TextAt(size_t offset, size_t* next) const {
  size_t length = static_cast<unsigned char>(packed_[offset]);
  size_t start = offset + 1;
  if (length == kLongLength) {
    uint32_t longLength;
    packed_.copy(reinterpret_cast<char*>(&longLength), sizeof longLength, start);
    length = longLength;
    start += sizeof longLength;
  }
  // offset is a by-value copy, so callers may pass the address of the same variable as next.
  if (next) *next = start + length;
  return std::string_view(packed_).substr(start, length);
}

std::string_view TQuestion::Answer(int32_t index) const {
  if (index < 0 || index >= answerCount_) return {};
  size_t offset;
  TextAt(0, &offset);
  for (int32_t i = 0; i < index; ++i) TextAt(offset, &offset);
  return TextAt(offset);
}

std::vector<std::string> TQuestion::Answers() const {
  std::vector<std::string> answers;
  answers.reserve(static_cast<size_t>(answerCount_));
  size_t offset;
  TextAt(0, &offset);
  for (int32_t i = 0; i < answerCount_; ++i) answers.emplace_back(TextAt(offset, &offset));
  return answers;
}
