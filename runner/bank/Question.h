#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bank's indexed, growable array of owned elements. A standard vector owns its
// elements and destroys them with itself, which is all the bank asks of it.
template <class T>
using TIArrayAsVector = std::vector<T>;

// One question of a bank: its text, its answers (the correct one first, as in the
// file) and the slot where the correct answer is shown now. Owns its texts; knows
// nothing of files or screens.
//
// The texts are packed into one owned buffer, each behind its length, so that a
// bank of many small questions costs one allocation a question.
class TQuestion {
 public:
  // Takes the question text and the answer count N from the count line. The answers
  // are appended afterwards; answerBytes, when known, is their total length, so the
  // buffer is sized once.
  TQuestion(std::string_view text, int32_t answerCount, size_t answerBytes = 0);

  // Appends the next answer in file order.
  void AddAnswer(std::string_view answer);
  int32_t AnswerCount() const { return answerCount_; }
  // The answer at 0 .. AnswerCount() - 1; answer 0 is the correct one.
  std::string_view Answer(int32_t index) const;
  std::string_view Text() const { return TextAt(0); }
  // Every answer in file order.
  std::vector<std::string> Answers() const;

  // Set by the test run before it is ever read; meaningless until then.
  int32_t CorrectSlot = 0;

 private:
  void Append(std::string_view text);
  std::string_view TextAt(size_t offset, size_t* next = nullptr) const;

  std::string packed_;
  int32_t answerCount_ = 0;
};

// The question bank: questions in file order, built once and never changed.
using TBank = TIArrayAsVector<TQuestion>;
