#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bank's indexed, growable array of owned elements. A standard vector owns its
// elements and destroys them with itself, which is all the bank asks of it.
template <class T>
using TIArrayAsVector = std::vector<T>;

// One question of a bank: its text, its answers (the correct one first, as in the
// file) and the slot where the correct answer is shown now. Owns its texts; knows
// nothing of files or screens.
class TQuestion {
 public:
  // Takes the question text and the answer count N from the count line; room is
  // made for N + 1 answers once. A count below 0 is taken as 0.
  TQuestion(std::string text, int32_t answerCount);

  // Appends the next answer in file order.
  void AddAnswer(std::string answer) { Answers.push_back(std::move(answer)); }
  int32_t AnswerCount() const { return static_cast<int32_t>(Answers.size()); }

  std::string Text;
  TIArrayAsVector<std::string> Answers;
  // Set by the test run before it is ever read; meaningless until then.
  int32_t CorrectSlot = 0;
};

// The question bank: questions in file order, built once and never changed.
using TBank = TIArrayAsVector<TQuestion>;
