// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/LiveSummary.h"

#include "kit/report/Report.h"
#include "platform/JsonString.h"

TLiveSummary SummarizeRuns(const std::vector<const TJournalRecord*>& runs, const TGradeScale& scale,
                           size_t hardestCount) {
  TLiveSummary summary;
  int64_t percents = 0;
  for (const TJournalRecord* run : runs) {
    ++summary.Started;
    if (run->Status != kStatusFinished) continue;
    ++summary.Finished;
    percents += run->Percent;
    const int grade = Grade(run->Percent, scale);
    ++summary.Grades[5 - grade];
  }
  if (summary.Finished > 0) summary.Average = static_cast<int>(percents / summary.Finished);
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
  return out + "]}";
}
