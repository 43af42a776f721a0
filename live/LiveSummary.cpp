// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/LiveSummary.h"

#include "kit/report/FigureText.h"
#include "kit/report/ItemFlags.h"
#include "kit/report/Report.h"
#include "kit/report/ShownText.h"
#include "platform/JsonString.h"

namespace {

// Condenses journal records of runs into the class's figures and writes those figures as JSON.
// SummarizeRuns goes over the runs once to count, grade and collect the finished ones, then takes
// the hardest questions from QuestionStats over the same list. SummaryJson joins the result into
// one object by hand, with ItemsJson for the nested item statistics. Nothing is kept between
// calls, so the same runs and scale can be summarized again at will.
std::string FigureJson(const std::optional<double>& figure) {
  return JsonString(FigureText(figure, kRussianPoint));
}

std::string ItemsJson(const std::vector<TTestItems>& tests) {
  std::string out = "[";
  for (size_t t = 0; t < tests.size(); ++t) {
    const TTestItems& test = tests[t];
    if (t > 0) out += ',';
    out += "{\"test\":" + JsonString(ShownText(test.Test)) +
           ",\"runs\":" + std::to_string(test.Figures.Runs) + ",\"questions\":[";
    for (size_t i = 0; i < test.Questions.size(); ++i) {
      const TQuestionFigures& q = test.Questions[i];
      // The wrong answer is read at index 1 of Chosen, so a shorter list or a zero count there
      // gives "" and 0 below.
      const bool wrongChosen = q.Chosen.size() > 1 && q.Chosen[1].second > 0;
      if (i > 0) out += ',';
      out += "{\"question\":" + JsonString(ShownText(q.Question)) +
             ",\"answer\":" + JsonString(ShownText(q.CorrectAnswer)) +
             ",\"shown\":" + std::to_string(q.Shown) + ",\"facility\":" + FigureJson(q.Facility) +
             ",\"sd\":" + FigureJson(q.Sd) + ",\"guess\":" + FigureJson(q.RandomGuess) +
             ",\"discrimination\":" + FigureJson(q.Discrimination) +
             ",\"efficiency\":" + FigureJson(q.Efficiency) +
             ",\"wrong\":" + JsonString(wrongChosen ? ShownText(q.Chosen[1].first) : "") +
             ",\"wrongCount\":" + std::to_string(wrongChosen ? q.Chosen[1].second : 0) +
             ",\"flags\":" + JsonString(ShownText(FlagsText(q))) + "}";
    }
    out += "]}";
  }
  return out + "]";
}

}  // namespace

TLiveSummary SummarizeRuns(const std::vector<const TJournalRecord*>& runs, const TGradeScale& scale,
                           size_t hardestCount) {
  TLiveSummary summary;
  TJournalItemCounter items;
  // The percents are summed whole and divided once at the end: 67, 68 and 70 make 205, and 205 / 3
  // gives 68.
  int64_t percents = 0;
  for (const TJournalRecord* run : runs) {
    ++summary.Started;
    // An unfinished run counts in Started alone here, but QuestionStats below still gets it, since
    // it takes the whole list.
    if (run->Status != kStatusFinished) continue;
    ++summary.Finished;
    percents += run->Percent;
    const int grade = Grade(run->Percent, scale);
    // Grade 5 goes to slot 0 and grade 2 to slot 3, so a grade outside 2 to 5 would write past the
    // array.
    ++summary.Grades[5 - grade];
    summary.Pupils.push_back({run->Pupil, run->Class, run->Test, run->Percent, grade});
    items.Add(*run);
  }
  summary.Items = items.Tests();
  if (summary.Finished > 0) summary.Average = static_cast<int>(percents / summary.Finished);
  // Stopping at the first question without a miss relies on QuestionStats giving the most missed
  // first. The count is tested before adding, so a hardestCount of 0 leaves the list empty.
  for (const TQuestionStats& stats : QuestionStats(runs)) {
    if (summary.Hardest.size() >= hardestCount) break;
    if (stats.Right == stats.Asked) break;  // the rest were never missed either
    summary.Hardest.push_back({stats.Test, stats.Question, stats.Asked, stats.Right});
  }
  return summary;
}

std::string SummaryJson(const TLiveSummary& summary) {
  std::string out = "{\"started\":" + std::to_string(summary.Started) +
                    ",\"finished\":" + std::to_string(summary.Finished) +
                    ",\"average\":" + std::to_string(summary.Average) + ",\"grades\":[";
  // The bound must match the size of Grades, whose slots go out in order, from grade 5 down to 2.
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += ',';
    out += std::to_string(summary.Grades[i]);
  }
  out += "],\"hardest\":[";
  for (size_t i = 0; i < summary.Hardest.size(); ++i) {
    const THardQuestion& q = summary.Hardest[i];
    if (i > 0) out += ',';
    out += "{\"test\":" + JsonString(q.Test) + ",\"question\":" + JsonString(q.Question) +
           ",\"asked\":" + std::to_string(q.Asked) + ",\"right\":" + std::to_string(q.Right) + "}";
  }
  out += "],\"items\":" + ItemsJson(summary.Items) + ",\"pupils\":[";
  for (size_t i = 0; i < summary.Pupils.size(); ++i) {
    const TPupilGrade& p = summary.Pupils[i];
    if (i > 0) out += ',';
    out += "{\"pupil\":" + JsonString(ShownText(p.Pupil)) +
           ",\"class\":" + JsonString(ShownText(p.Class)) +
           ",\"test\":" + JsonString(ShownText(p.Test)) +
           ",\"percent\":" + std::to_string(p.Percent) + ",\"grade\":" + std::to_string(p.Grade) +
           "}";
  }
  return out + "]}";
}
