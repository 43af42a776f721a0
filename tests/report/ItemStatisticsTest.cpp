// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/report/ItemStatistics.h"

namespace {

// Checks the statistics of a test and its questions against figures worked out independently. Each
// case writes its runs as short tokens; ParseRun turns them into answers, a TItemCounter takes
// them run by run, and its figures are then compared with the expected ones. Further tests cover a
// counter without runs, runs of the wrong length and records that lack an answer count. An empty
// optional means that a figure is undefined, which differs from a figure of 0.
constexpr std::optional<double> kNone;
// The figures are compared with the reference's full digits, not its rounding.
constexpr double kTolerance = 1e-9;

// Figures of the whole test, in percent except Runs, Skewness and Kurtosis. StandardError is Sd
// times ErrorRatio over 100: in NeverRight 32.596 * 0.61037 gives 19.8956. ErrorRatio passes 100
// when Alpha is negative, as in NegativeDiscrimination.
struct TExpectedTest {
  int64_t Runs;
  std::optional<double> Mean, Sd, Skewness, Kurtosis, Alpha, ErrorRatio, StandardError;
};

// Shown counts appearances, not runs: in RepeatsInOneRun question A is shown 9 times in 4 runs,
// and 3 right answers give a facility of 33.3. Chosen starts with the right answer, even at "a=0",
// then lists the wrong ones by falling count, equal counts by text.
struct TExpectedQuestion {
  const char* Question;
  int64_t Shown;
  std::optional<double> Facility, Sd, RandomGuess, Discrimination, Efficiency;
  const char* Chosen;
};

// Questions stand in the order the counter must return them: lowest facility first, equal
// facilities by question text. In LongRuns QD, QF and QJ all have 50 and so follow the alphabet. A
// new case has to keep this order, as rows are compared by index.
struct TCase {
  const char* Name;
  int RunLength;
  int AnswerCount;  // of every question; 0 when the records do not say
  std::vector<std::string> Runs;
  TExpectedTest Test;
  std::vector<TExpectedQuestion> Questions;
};

// The cases and their figures as tests/report/item_statistics_reference.py works them
// out from the definitions. A run is one token a slot: the question's capital letters,
// then the chosen answer's small letter; every correct answer is "a".
const TCase kCases[] = {
    {"OneRun",
     4,
     4,
     {"Aa Bb Ca Da"},
     {1, 75.0, kNone, kNone, kNone, kNone, kNone, kNone},
     {
         {"B", 1, 0.0, kNone, 25.0, kNone, kNone, "a=0 | b=1"},
         {"A", 1, 100.0, kNone, 25.0, kNone, kNone, "a=1"},
         {"C", 1, 100.0, kNone, 25.0, kNone, kNone, "a=1"},
         {"D", 1, 100.0, kNone, 25.0, kNone, kNone, "a=1"},
     }},
    {"IdenticalRuns",
     4,
     4,
     {"Aa Bb Ca Da", "Aa Bb Ca Da", "Aa Bb Ca Da"},
     {3, 75.0, 0.0, kNone, kNone, kNone, kNone, kNone},
     {
         {"B", 3, 0.0, 0.0, 25.0, kNone, kNone, "a=0 | b=3"},
         {"A", 3, 100.0, 0.0, 25.0, kNone, kNone, "a=3"},
         {"C", 3, 100.0, 0.0, 25.0, kNone, kNone, "a=3"},
         {"D", 3, 100.0, 0.0, 25.0, kNone, kNone, "a=3"},
     }},
    {"NeverRight",
     4,
     3,
     {"Aa Bb Ca Da", "Aa Bc Cb Da", "Ab Bc Ca Db", "Aa Bb Ca Da", "Ac Bc Cb Db"},
     {5, 45.0, 32.59601202601324, -0.5413870509510852, -1.4878892733564022, 62.74509803921569,
      61.036793789307374, 19.895560643855536},
     {
         {"B", 5, 0.0, 0.0, 33.333333333333336, kNone, kNone, "a=0 | c=3 | b=2"},
         {"A", 5, 60.0, 54.77225575051662, 33.333333333333336, 76.37626158259732, 99.99999999999999,
          "a=3 | b=1 | c=1"},
         {"C", 5, 60.0, 54.77225575051662, 33.333333333333336, 16.66666666666667, 16.66666666666667,
          "a=3 | b=2"},
         {"D", 5, 60.0, 54.77225575051662, 33.333333333333336, 76.37626158259732, 99.99999999999999,
          "a=3 | b=2"},
     }},
    {"NegativeDiscrimination",
     4,
     4,
     {"Aa Ba Ca Db", "Aa Ba Cb Db", "Ab Bb Ca Da", "Ab Bb Cb Da", "Aa Ba Ca Dc"},
     {5, 55.00000000000001, 20.91650066335189, -0.5122408325718841, -0.6122448979591815,
      -95.2380952380953, 139.7276262011544, 29.22612986125031},
     {
         {"D", 5, 40.0, 54.77225575051662, 25.0, -91.01820546182063, -108.33333333333331,
          "a=2 | b=2 | c=1"},
         {"A", 5, 60.0, 54.77225575051662, 25.0, 16.666666666666664, 16.666666666666668,
          "a=3 | b=2"},
         {"B", 5, 60.0, 54.77225575051662, 25.0, 16.666666666666664, 16.666666666666668,
          "a=3 | b=2"},
         {"C", 5, 60.0, 54.77225575051662, 25.0, 16.666666666666664, 16.666666666666668,
          "a=3 | b=2"},
     }},
    {"RepeatsInOneRun",
     5,
     0,
     {"Aa Aa Ba Cb Ab", "Ab Ba Ba Ca Da", "Aa Ab Bb Cb Da", "Ab Ab Ab Ca Db"},
     {4, 49.99999999999999, 25.81988897471611, 0.0, -1.2, 1.3877787807814457e-14, 99.99999999999999,
      25.819888974716108},
     {
         {"A", 9, 33.33333333333333, 50.0, kNone, -15.811388300841896, -19.999999999999996,
          "a=3 | b=6"},
         {"C", 4, 50.0, 57.735026918962575, kNone, -40.8248290463863, -49.99999999999999,
          "a=2 | b=2"},
         {"D", 3, 66.66666666666666, 57.73502691896258, kNone, 50.0, 100.0, "a=2 | b=1"},
         {"B", 4, 75.0, 50.0, kNone, 57.735026918962575, 99.99999999999999, "a=3 | b=1"},
     }},
    {"LongRuns",
     35,
     4,
     {"QGd QBa QHd QCc QEd QEd QGd QBb QGb QGd QJb QHa QBc QBa QGb QFc QHc QCd QCb QDd QDb QCc QDb "
      "QAd QJd QAb QHb QCb QIb QCd QJd QEa QFd QAc QIb",
      "QEa QGa QIa QDa QBb QId QGa QAc QGc QHa QDd QBc QJa QCa QJb QDb QCb QFa QHa QId QDb QDc QBa "
      "QIc QFb QAa QIa QEa QEc QBc QJb QJd QFb QHc QEa",
      "QGb QFd QEd QCb QAa QIa QBa QAc QAb QId QDa QCb QFd QGb QCa QGa QId QHb QHc QCa QHa QJa QIa "
      "QEd QAa QFb QBc QGa QHa QEa QJa QEc QJb QAa QEa",
      "QCa QEa QEa QIc QEc QDa QAa QCc QFa QJb QDb QIb QGa QAa QAa QEb QHb QDa QEa QBa QGb QCc QAb "
      "QAa QAa QFd QFa QHb QHc QDd QJb QBa QIa QGa QIa",
      "QIa QEa QAa QCc QFa QJa QEa QIa QGa QAa QEa QBa QBa QFa QIa QGc QFa QHd QCa QIa QIa QBa QDa "
      "QDa QBa QAc QCb QJa QBa QAa QGa QFa QHa QHa QHd",
      "QCa QGa QIa QGa QJa QFa QHa QAa QBa QEa QGa QGa QAa QEa QDa QHa QGa QJa QDa QIa QDd QEa QCa "
      "QIa QBa QHa QDa QDa QEa QEa QIa QCa QCa QJa QJa"},
     {6, 56.19047619047619, 30.434495287442516, -0.051737940172345655, -0.23861814606718285,
      94.3526646851455, 23.76412277963255, 7.232490827469323},
     {
         {"QC", 22, 40.909090909090914, 50.32362797401964, 25.0, 55.33925370125559,
          66.39618138424821, "a=9 | b=6 | c=5 | d=2"},
         {"QH", 21, 47.61904761904761, 51.176631571915884, 25.0, 29.893874629094693,
          36.878612716763016, "a=10 | b=4 | c=4 | d=3"},
         {"QD", 20, 50.0, 51.298917604257696, 25.0, 55.99142702689246, 69.62025316455697,
          "a=10 | b=5 | d=4 | c=1"},
         {"QF", 16, 50.0, 51.63977794943222, 25.0, 67.41350908271126, 89.69072164948453,
          "a=8 | d=4 | b=3 | c=1"},
         {"QJ", 18, 50.0, 51.449575542752655, 25.0, 69.43484140795236, 87.14285714285715,
          "a=9 | b=6 | d=3"},
         {"QG", 23, 56.52173913043478, 50.68698018697019, 25.0, 60.79442906583336,
          76.51972157772622, "a=13 | b=5 | d=3 | c=2"},
         {"QI", 24, 62.5, 49.45353550468403, 25.0, 61.086554101236366, 83.30434782608695,
          "a=15 | d=4 | b=3 | c=2"},
         {"QA", 22, 63.63636363636363, 49.23659639173309, 25.0, 46.46815750144964,
          66.91729323308275, "a=14 | c=4 | b=3 | d=1"},
         {"QE", 25, 68.0, 47.609522856952346, 25.0, 43.11918690588266, 61.87363834422656,
          "a=17 | d=4 | c=3 | b=1"},
         {"QB", 19, 68.42105263157895, 47.75669329409193, 25.0, 45.92613673676902,
          59.63808025177023, "a=13 | c=4 | b=2"},
     }},
};

// One run's slots: the texts the answers point into.
struct TParsedRun {
  // Answers refer to the strings in the two vectors above, so those must not change once Answers
  // is filled. Moving the struct keeps the strings in place; a copy's answers would still refer to
  // the source's strings.
  std::vector<std::string> Questions;
  std::vector<std::string> Chosen;
  std::vector<TItemAnswer> Answers;
};

// Splits the run at white space, so an empty text gives a run without answers. The answer count is
// passed on unchanged, 0 standing for a record that does not state it.
TParsedRun ParseRun(const std::string& run, int answerCount) {
  TParsedRun parsed;
  std::istringstream tokens(run);
  for (std::string token; tokens >> token;) {
    // "QGd" splits at index 2 into question "QG" and answer "d". A token without a small letter
    // would make the second substr throw std::out_of_range.
    const size_t small = token.find_first_of("abcdefghijklmnopqrstuvwxyz");
    parsed.Questions.push_back(token.substr(0, small));
    parsed.Chosen.push_back(token.substr(small));
  }
  // A second loop, because a push_back in the first may reallocate the vectors and leave earlier
  // answers referring to moved strings.
  for (size_t i = 0; i < parsed.Questions.size(); ++i) {
    parsed.Answers.push_back({.Question = parsed.Questions[i],
                              .CorrectAnswer = "a",
                              .Chosen = parsed.Chosen[i],
                              .Right = parsed.Chosen[i] == "a",
                              .AnswerCount = answerCount});
  }
  return parsed;
}

// Writes the counts in the order the counter gives them, for example "a=3 | b=1 | c=1", so one
// string comparison checks answers, counts and order together.
std::string ChosenText(const TQuestionFigures& question) {
  std::string text;
  for (const auto& [answer, count] : question.Chosen) {
    if (!text.empty()) text += " | ";
    text += answer + "=" + std::to_string(count);
  }
  return text;
}

// Both sides must have the figure or both must lack it; when both lack it there is nothing more to
// compare.
void ExpectFigure(const std::optional<double>& actual, const std::optional<double>& expected,
                  const std::string& what) {
  // Stops before an empty optional is read below. The assertion returns from this helper only, so
  // the calling test goes on with its next figure.
  ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
  if (expected) {
    EXPECT_NEAR(*actual, *expected, kTolerance) << what;
  }
}

TEST(ItemStatistics, FiguresAgreeWithTheReference) {
  for (const TCase& c : kCases) {
    TItemCounter counter(c.RunLength);
    for (const std::string& run : c.Runs) {
      // The parsed run lasts only until the end of this statement, while the figures are read
      // after the loop: the counter may not depend on the run's strings by then.
      ASSERT_TRUE(counter.AddRun(ParseRun(run, c.AnswerCount).Answers)) << c.Name;
    }
    const TTestFigures test = counter.TestFigures();
    const std::string name = c.Name;
    EXPECT_EQ(test.Runs, c.Test.Runs) << name;
    ExpectFigure(test.Mean, c.Test.Mean, name + " mean");
    ExpectFigure(test.Sd, c.Test.Sd, name + " sd");
    ExpectFigure(test.Skewness, c.Test.Skewness, name + " skewness");
    ExpectFigure(test.Kurtosis, c.Test.Kurtosis, name + " kurtosis");
    ExpectFigure(test.Alpha, c.Test.Alpha, name + " alpha");
    ExpectFigure(test.ErrorRatio, c.Test.ErrorRatio, name + " error ratio");
    ExpectFigure(test.StandardError, c.Test.StandardError, name + " standard error");

    const std::vector<TQuestionFigures> questions = counter.QuestionFigures();
    // Fatal, since the loop below uses the same index in both lists.
    ASSERT_EQ(questions.size(), c.Questions.size()) << name;
    for (size_t i = 0; i < questions.size(); ++i) {
      const TQuestionFigures& actual = questions[i];
      const TExpectedQuestion& expected = c.Questions[i];
      const std::string row = name + " " + expected.Question;
      EXPECT_EQ(actual.Question, expected.Question) << row;
      EXPECT_EQ(actual.CorrectAnswer, "a") << row;
      EXPECT_EQ(actual.Shown, expected.Shown) << row;
      ExpectFigure(actual.Facility, expected.Facility, row + " facility");
      ExpectFigure(actual.Sd, expected.Sd, row + " sd");
      // The guess is 100 over the answer count: 25 for four answers, 33.3 for three, none for a
      // count of 0.
      ExpectFigure(actual.RandomGuess, expected.RandomGuess, row + " random guess");
      // Undefined where all the answers to a question are equally right or wrong, as for B in
      // NeverRight: without spread there is nothing to correlate.
      ExpectFigure(actual.Discrimination, expected.Discrimination, row + " discrimination");
      ExpectFigure(actual.Efficiency, expected.Efficiency, row + " efficiency");
      EXPECT_EQ(ChosenText(actual), expected.Chosen) << row;
    }
  }
}

TEST(ItemStatistics, NoRunsGiveNoFigures) {
  const TItemCounter counter(35);
  const TTestFigures test = counter.TestFigures();
  EXPECT_EQ(test.Runs, 0);
  // An optional tests true when it holds a value, whatever the value is, so a mean of 0 would fail
  // here as well.
  EXPECT_FALSE(test.Mean || test.Sd || test.Skewness || test.Kurtosis || test.Alpha ||
               test.ErrorRatio || test.StandardError);
  EXPECT_TRUE(counter.QuestionFigures().empty());
}

// A run counts whole or not at all: with a length of 4, runs of 3, 5 and 0 answers are refused and
// leave neither a run nor a question behind.
TEST(ItemStatistics, RunOfAnotherLengthIsLeftOut) {
  const struct {
    const char* Run;
    bool Taken;
  } kRows[] = {{"Aa Ba Ca", false}, {"Aa Ba Ca Da Ea", false}, {"", false}, {"Aa Ba Ca Db", true}};
  for (const auto& row : kRows) {
    // A new counter for each row, so that the counts below come from this run alone.
    TItemCounter counter(4);
    EXPECT_EQ(counter.AddRun(ParseRun(row.Run, 4).Answers), row.Taken) << row.Run;
    EXPECT_EQ(counter.Runs(), row.Taken ? 1 : 0) << row.Run;
    EXPECT_EQ(counter.QuestionFigures().size(), row.Taken ? 4u : 0u) << row.Run;
  }
}

// The count of 0 in the first run must not settle the guess: the 5 in the second gives 100 / 5 =
// 20 for both questions.
TEST(ItemStatistics, FirstKnownAnswerCountGivesTheGuess) {
  // An older record without the count, then a newer one with it.
  TItemCounter counter(2);
  ASSERT_TRUE(counter.AddRun(ParseRun("Aa Bb", 0).Answers));
  ASSERT_TRUE(counter.AddRun(ParseRun("Aa Bb", 5).Answers));
  for (const TQuestionFigures& question : counter.QuestionFigures()) {
    // Fatal, because the next line reads the value.
    ASSERT_TRUE(question.RandomGuess) << question.Question;
    EXPECT_DOUBLE_EQ(*question.RandomGuess, 20) << question.Question;
  }
}

}  // namespace
