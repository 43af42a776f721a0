// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/report/ItemStatistics.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The sums a variance or covariance needs, taken as whole numbers where they are, so
// that "no variance" is told exactly and not by a rounding error.
struct TMoments {
  double Mean = 0;
  double M2 = 0;  // central moments, divided by n
  double M3 = 0;
  double M4 = 0;
};

// The central moments of values 0, 1, 2, ... counted in counts.
TMoments CentralMoments(const std::vector<int64_t>& counts, int64_t n) {
  // The first pass finds the mean, the second sums the powers of the distance from it. n must be
  // the sum of counts and above zero, as it divides everything. Counts {1, 0, 1} with n = 2 give
  // Mean 1, M2 1, M3 0 and M4 1.
  TMoments moments;
  double sum = 0;
  for (size_t value = 0; value < counts.size(); ++value) {
    sum += static_cast<double>(value) * static_cast<double>(counts[value]);
  }
  moments.Mean = sum / static_cast<double>(n);
  for (size_t value = 0; value < counts.size(); ++value) {
    const double d = static_cast<double>(value) - moments.Mean;
    const double c = static_cast<double>(counts[value]);
    moments.M2 += c * d * d;
    moments.M3 += c * d * d * d;
    moments.M4 += c * d * d * d * d;
  }
  moments.M2 /= static_cast<double>(n);
  moments.M3 /= static_cast<double>(n);
  moments.M4 /= static_cast<double>(n);
  return moments;
}

// More than one value among the counted ones.
bool Varies(const std::vector<int64_t>& counts) {
  return std::count_if(counts.begin(), counts.end(), [](int64_t c) { return c > 0; }) > 1;
}

}  // namespace

// A length below 1 is raised to 1. runLength_ is declared before the vectors and so is ready when
// they are sized from it; totals_ has one place more, because a total runs from 0 to the full
// length.
TItemCounter::TItemCounter(int runLength)
    : runLength_(std::max(runLength, 1)),
      totals_(static_cast<size_t>(runLength_) + 1),
      slotRight_(static_cast<size_t>(runLength_)) {}

bool TItemCounter::AddRun(const std::vector<TItemAnswer>& answers) {
  if (answers.size() != static_cast<size_t>(runLength_)) return false;
  // The total is needed before the loop, since each answer is filed under the score of the rest of
  // its run.
  const int total = static_cast<int>(
      std::count_if(answers.begin(), answers.end(), [](const TItemAnswer& a) { return a.Right; }));
  ++runs_;
  ++totals_[static_cast<size_t>(total)];
  for (size_t slot = 0; slot < answers.size(); ++slot) {
    const TItemAnswer& answer = answers[slot];
    if (answer.Right) ++slotRight_[slot];
    TQuestionCounts& counts =
        questions_[{std::string(answer.Question), std::string(answer.CorrectAnswer)}];
    // A zero Shown marks an entry that operator[] has just made, so its histograms are sized here,
    // before the first increment.
    if (counts.Shown == 0) {
      counts.RestWrong.assign(static_cast<size_t>(runLength_), 0);
      counts.RestRight.assign(static_cast<size_t>(runLength_), 0);
    }
    ++counts.Shown;
    // The run's score without this question: with a total of 7, a right answer has a rest of 6 and
    // a wrong one a rest of 7. It stays below runLength_, so it always fits the histograms.
    const size_t rest = static_cast<size_t>(total - (answer.Right ? 1 : 0));
    if (answer.Right) {
      ++counts.Right;
      ++counts.RestRight[rest];
    } else {
      ++counts.RestWrong[rest];
    }
    // The first known number of answers is kept; later ones do not replace it.
    if (counts.AnswerCount == 0 && answer.AnswerCount > 0) counts.AnswerCount = answer.AnswerCount;
    // The map's std::less<> lets a string_view be looked up directly; a string is built only for
    // an answer not met before.
    auto chosen = counts.Chosen.find(answer.Chosen);
    if (chosen == counts.Chosen.end()) {
      chosen = counts.Chosen.emplace(std::string(answer.Chosen), 0).first;
    }
    ++chosen->second;
  }
  return true;
}

// Works from the histogram of totals and sets each figure only when its divisors are not zero, so
// an early return leaves the later ones empty. With a run length of 10 and totals 4 and 8, Mean is
// 60, k2 is 2 * 4 / 1 = 8 and Sd is about 28.28.
TTestFigures TItemCounter::TestFigures() const {
  TTestFigures figures;
  figures.Runs = runs_;
  if (runs_ == 0) return figures;
  const double s = static_cast<double>(runs_);
  const double p = static_cast<double>(runLength_);
  const TMoments m = CentralMoments(totals_, runs_);
  figures.Mean = 100 * m.Mean / p;
  if (runs_ < 2) return figures;
  const double k2 = s * m.M2 / (s - 1);
  figures.Sd = 100 * std::sqrt(k2) / p;
  // Equal totals make k2 zero, and everything below divides by it. Sd has already been set to 0 by
  // then.
  if (!Varies(totals_)) return figures;
  if (runs_ >= 3) {
    const double k3 = s * s * m.M3 / ((s - 1) * (s - 2));
    figures.Skewness = k3 / std::pow(k2, 1.5);
  }
  if (runs_ >= 4) {
    const double k4 =
        s * s * ((s + 1) * m.M4 - 3 * (s - 1) * m.M2 * m.M2) / ((s - 1) * (s - 2) * (s - 3));
    figures.Kurtosis = k4 / (k2 * k2);
  }
  if (runLength_ < 2) return figures;
  double slotVariances = 0;
  for (const int64_t right : slotRight_) {
    const double r = static_cast<double>(right);
    // Scores are 0 or 1, so the sum of their squares is just r: 3 right out of 4 runs gives (3 - 9
    // / 4) / 3 = 0.25.
    slotVariances += (r - r * r / s) / (s - 1);
  }
  // Alpha turns negative when the slot variances together are large enough against k2; ErrorRatio
  // then goes above 100.
  const double alpha = 100 * p / (p - 1) * (1 - slotVariances / k2);
  figures.Alpha = alpha;
  // Alpha is at most 100; a rounding error must not make the root NaN.
  figures.ErrorRatio = 100 * std::sqrt(std::max(0.0, 1 - alpha / 100));
  figures.StandardError = *figures.ErrorRatio / 100 * *figures.Sd;
  return figures;
}

std::vector<TQuestionFigures> TItemCounter::QuestionFigures() const {
  std::vector<TQuestionFigures> all;
  for (const auto& [key, counts] : questions_) {
    TQuestionFigures figures;
    figures.Question = key.first;
    figures.CorrectAnswer = key.second;
    figures.Shown = counts.Shown;
    // Never zero, since an entry is created only while an answer is being counted.
    const double n = static_cast<double>(counts.Shown);
    const double right = static_cast<double>(counts.Right);
    figures.Facility = 100 * right / n;
    if (counts.AnswerCount > 0) figures.RandomGuess = 100.0 / counts.AnswerCount;
    if (counts.Shown >= 2) {
      const double varX = (right - right * right / n) / (n - 1);
      figures.Sd = 100 * std::sqrt(varX);
      // The rest of the run, y = T − x, over both scores.
      std::vector<int64_t> rest(counts.RestWrong.size());
      double sumY = 0;
      double sumYRight = 0;
      for (size_t y = 0; y < rest.size(); ++y) {
        rest[y] = counts.RestWrong[y] + counts.RestRight[y];
        sumY += static_cast<double>(y) * static_cast<double>(rest[y]);
        sumYRight += static_cast<double>(y) * static_cast<double>(counts.RestRight[y]);
      }
      // Both the score and the rest must vary, or the correlation would divide by zero.
      const bool xVaries = counts.Right > 0 && counts.Right < counts.Shown;
      if (xVaries && Varies(rest)) {
        const TMoments my = CentralMoments(rest, counts.Shown);
        const double varY = n * my.M2 / (n - 1);
        // A wrong answer scores 0 and adds nothing to the sum of products, so sumYRight is that
        // whole sum.
        const double cov = (sumYRight - right * sumY / n) / (n - 1);
        figures.Discrimination = 100 * cov / std::sqrt(varX * varY);
        // Sorted ascending, the right answers pair with the largest rests.
        double sumTop = 0;
        // Hands out the right answers from the largest rest down. With rests 3, 5, 5, 7 and two
        // right answers it takes 7 and 5, so sumTop is 12.
        int64_t left = counts.Right;
        for (size_t y = rest.size(); y-- > 0 && left > 0;) {
          const int64_t taken = std::min(left, rest[y]);
          sumTop += static_cast<double>(y) * static_cast<double>(taken);
          left -= taken;
        }
        // Above zero here: some but not all answers are right and the rests differ, so the largest
        // rests average more than all of them.
        const double covMax = (sumTop - right * sumY / n) / (n - 1);
        figures.Efficiency = 100 * cov / covMax;
      }
    }
    // The correct answer takes the first place with a count of 0 before the counts are read, so it
    // is listed even if nobody chose it. The sort below starts after it.
    figures.Chosen.emplace_back(key.second, 0);
    for (const auto& [answer, count] : counts.Chosen) {
      if (answer == key.second) {
        figures.Chosen.front().second = count;
      } else {
        figures.Chosen.emplace_back(answer, count);
      }
    }
    std::sort(figures.Chosen.begin() + 1, figures.Chosen.end(), [](const auto& a, const auto& b) {
      // The counts are compared crosswise for falling order, the texts straight for rising order.
      return std::tie(b.second, a.first) < std::tie(a.second, b.first);
    });
    all.push_back(std::move(figures));
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const TQuestionFigures& a, const TQuestionFigures& b) {
                     // Facility is set for every entry above, so it can be dereferenced. Questions
                     // equal in both keys keep the map's order, by correct answer.
                     return std::tie(*a.Facility, a.Question) < std::tie(*b.Facility, b.Question);
                   });
  return all;
}
