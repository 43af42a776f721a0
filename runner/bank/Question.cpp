#include "runner/bank/Question.h"

#include <algorithm>

TQuestion::TQuestion(std::string text, int32_t answerCount) : Text(std::move(text)) {
  Answers.reserve(static_cast<size_t>(std::max<int32_t>(answerCount, 0)) + 1);
}
