// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One shown question of a finished run, as the item statistics take it.
struct TItemAnswer {
  std::string_view Question;
  std::string_view CorrectAnswer;
  std::string_view Chosen;
  bool Right = false;
  int AnswerCount = 0;  // how many answers were shown to choose from; 0 when not known
};

// What a test's finished runs say about the test as a whole. A figure is empty where
// it is undefined (too few runs, no variance), never NaN or 0. Percentages of the run
// length; variances with n − 1.
struct TTestFigures {
  int64_t Runs = 0;
  std::optional<double> Mean;           // of T / run length, in %
  std::optional<double> Sd;             // of T / run length, in %
  std::optional<double> Skewness;       // k3 / k2^1.5, from 3 runs
  std::optional<double> Kurtosis;       // k4 / k2², from 4 runs
  std::optional<double> Alpha;          // Cronbach's alpha (KR-20), in %
  std::optional<double> ErrorRatio;     // 100 · √(1 − alpha / 100)
  std::optional<double> StandardError;  // ErrorRatio / 100 · Sd
};

// What the runs say about one question, over every place it was shown (a question
// drawn twice in a run counts twice).
struct TQuestionFigures {
  std::string Question;
  std::string CorrectAnswer;
  int64_t Shown = 0;
  std::optional<double> Facility;        // mean score, in %
  std::optional<double> Sd;              // of the score, in %
  std::optional<double> RandomGuess;     // 100 / the answers shown to choose from
  std::optional<double> Discrimination;  // 100 · correlation of x with T − x
  std::optional<double> Efficiency;      // 100 · cov(x, T − x) / the largest it could be
  // Each answer with how often it was chosen: the correct one first (also when never
  // chosen), then the others, the most chosen first, equal counts by text.
  std::vector<std::pair<std::string, int64_t>> Chosen;
};

// Counts the finished runs of one test as they are read, and gives its figures. Keeps
// a few counts a question, never the runs: the memory grows with the questions, not
// with the runs. A question is its text with its correct answer.
class TItemCounter {
 public:
  // runLength: the questions of every run (p in the formulas), from 1.
  explicit TItemCounter(int runLength);

  // Takes one finished run, its answers in the order shown. False, and nothing taken,
  // when it does not hold exactly runLength answers.
  bool AddRun(const std::vector<TItemAnswer>& answers);

  int64_t Runs() const { return runs_; }
  TTestFigures TestFigures() const;
  // Every question shown, the hardest first (smallest facility), then by text.
  std::vector<TQuestionFigures> QuestionFigures() const;

 private:
  struct TQuestionCounts {
    int64_t Shown = 0;
    int64_t Right = 0;
    int AnswerCount = 0;
    // How often the rest of the run (T − x) had each value, with x = 0 and with x = 1.
    std::vector<int64_t> RestWrong;
    std::vector<int64_t> RestRight;
    std::map<std::string, int64_t, std::less<>> Chosen;
  };

  int runLength_;
  int64_t runs_ = 0;
  std::vector<int64_t> totals_;     // runs with each total T, 0 .. runLength
  std::vector<int64_t> slotRight_;  // runs right in each slot
  std::map<std::pair<std::string, std::string>, TQuestionCounts> questions_;
};
