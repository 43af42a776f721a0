// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/LiveView.h"

#include "kit/bank/TestRun.h"
#include "platform/JsonString.h"

namespace {

int64_t Milliseconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

const char* SeatStateName(TSeatState state) {
  switch (state) {
    case TSeatState::Answering:
      return "answering";
    case TSeatState::WaitingForNetwork:
      return "waiting";
    case TSeatState::Finished:
      return "finished";
    case TSeatState::Restarted:
      return "restarted";
    case TSeatState::Left:
      return "left";
  }
  return "answering";
}

std::string SeatJson(const TSeatView& seat) {
  const int32_t length = seat.RunLength > 0 ? seat.RunLength : 1;
  const int64_t last = seat.LastAnswer == std::chrono::system_clock::time_point{}
                           ? 0
                           : Milliseconds(seat.LastAnswer);
  return "{\"seat\":" + std::to_string(seat.Seat) + ",\"pupil\":" + JsonString(seat.Pupil) +
         ",\"class\":" + JsonString(seat.Class) + ",\"test\":" + JsonString(seat.Test) +
         ",\"question\":" + std::to_string(seat.Question) +
         ",\"length\":" + std::to_string(seat.RunLength) +
         ",\"right\":" + std::to_string(seat.Right) + ",\"wrong\":" + std::to_string(seat.Wrong) +
         ",\"percent\":" + std::to_string(ScaledToLength(seat.Right, 100, length)) +
         ",\"state\":\"" + SeatStateName(seat.State) + "\",\"last\":" + std::to_string(last) + "}";
}

TLiveView::TLiveView(TGradeScale scale) : scale_(scale) {}

void TLiveView::SetSeats(const std::vector<TSeatView>& seats) {
  for (const TSeatView& seat : seats) {
    std::string json = SeatJson(seat);
    std::string& kept = seats_[seat.Seat];
    if (kept == json) continue;
    kept = std::move(json);
    changedSeats_.insert(seat.Seat);
  }
}

void TLiveView::SetRecord(const std::string& run, const TJournalRecord& record) {
  const auto [at, added] = runIndex_.try_emplace(run, runs_.size());
  if (added) {
    runs_.push_back(record);
  } else {
    runs_[at->second] = record;
  }
  runsChanged_ = true;
  summaryStale_ = true;
}

void TLiveView::SetSession(bool accepting, bool ended) {
  if (accepting == accepting_ && ended == ended_) return;
  accepting_ = accepting;
  ended_ = ended;
  sessionChanged_ = true;
}

void TLiveView::SetTests(std::vector<TLiveTest> tests) {
  if (tests == tests_) return;
  tests_ = std::move(tests);
  sessionChanged_ = true;
}

std::vector<const TJournalRecord*> TLiveView::Runs() const {
  std::vector<const TJournalRecord*> runs;
  runs.reserve(runs_.size());
  for (const TJournalRecord& run : runs_) runs.push_back(&run);
  return runs;
}

const TLiveSummary& TLiveView::Summary() {
  if (summaryStale_) {
    summary_ = SummarizeRuns(Runs(), scale_, kHardestShown);
    summaryStale_ = false;
  }
  return summary_;
}

std::string TLiveView::Message(const char* type, std::chrono::system_clock::time_point now,
                               const std::string& seats, bool withSummary) {
  std::string out = std::string("{\"type\":\"") + type +
                    "\",\"now\":" + std::to_string(Milliseconds(now)) +
                    ",\"accepting\":" + (accepting_ ? "true" : "false") +
                    ",\"ended\":" + (ended_ ? "true" : "false") + ",\"tests\":[";
  for (size_t i = 0; i < tests_.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"id\":" + std::to_string(tests_[i].Id) + ",\"title\":" + JsonString(tests_[i].Title) +
           ",\"released\":" + (tests_[i].Released ? "true" : "false") + "}";
  }
  out += "],\"seats\":[" + seats + "]";
  if (withSummary) out += ",\"summary\":" + SummaryJson(Summary());
  return out + "}";
}

std::string TLiveView::AllJson(std::chrono::system_clock::time_point now) {
  std::string seats;
  for (const auto& [id, json] : seats_) {
    if (!seats.empty()) seats += ',';
    seats += json;
  }
  return Message("all", now, seats, true);
}

std::string TLiveView::TakeChangesJson(std::chrono::system_clock::time_point now) {
  if (changedSeats_.empty() && !runsChanged_ && !sessionChanged_) return {};
  std::string seats;
  for (const int64_t id : changedSeats_) {
    if (!seats.empty()) seats += ',';
    seats += seats_[id];
  }
  const bool withSummary = runsChanged_;
  changedSeats_.clear();
  runsChanged_ = false;
  sessionChanged_ = false;
  return Message("changes", now, seats, withSummary);
}
