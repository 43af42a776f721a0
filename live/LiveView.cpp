// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/LiveView.h"

#include "kit/bank/TestRun.h"
#include "platform/JsonString.h"

namespace {

// Holds the latest seats, runs, tests and session state, and turns them into JSON messages, either
// whole or with just what changed. The setters store new data and mark it in change sets and
// flags, which TakeChangesJson reads and resets. AllJson writes everything held and leaves those
// marks alone. Both go through Message, which adds the session state and, when asked, the summary,
// worked out again only after a record came in.
int64_t Milliseconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

// The names go into the JSON unescaped, so they must stay free of quotes and backslashes. The last
// return answers for a value that is none of the enumerators.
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
    case TSeatState::Ended:
      return "ended";
  }
  return "answering";
}

// With 3 right and 1 wrong in a run of 20, a seat shows 75 while answering and 15 once finished.
int32_t SeatPercent(const TSeatView& seat) {
  // Under way, the share of the questions answered so far (1 right of 1 is 100, where a
  // share of the whole run would say 2); a run that ended has the results screen's and
  // the journal's figure, of the whole run.
  const bool underWay =
      seat.State == TSeatState::Answering || seat.State == TSeatState::WaitingForNetwork;
  const int32_t answered = seat.Right + seat.Wrong;
  // Before the first answer there is nothing to divide by, so the figure is 0.
  if (underWay) return answered > 0 ? ScaledToLength(seat.Right, 100, answered) : 0;
  return ScaledToLength(seat.Right, 100, seat.RunLength > 0 ? seat.RunLength : 1);
}

// SetSeats compares this text to tell whether a seat changed, so a value that differs at each
// call, such as the current time, would mark every seat as changed each time.
std::string SeatJson(const TSeatView& seat) {
  const int64_t last = seat.LastAnswer == std::chrono::system_clock::time_point{}
                           ? 0
                           : Milliseconds(seat.LastAnswer);
  return "{\"seat\":" + std::to_string(seat.Seat) + ",\"pupil\":" + JsonString(seat.Pupil) +
         ",\"class\":" + JsonString(seat.Class) + ",\"test\":" + JsonString(seat.Test) +
         ",\"question\":" + std::to_string(seat.Question) +
         ",\"length\":" + std::to_string(seat.RunLength) +
         ",\"right\":" + std::to_string(seat.Right) + ",\"wrong\":" + std::to_string(seat.Wrong) +
         ",\"restarts\":" + std::to_string(seat.Restarts) +
         ",\"machine\":" + JsonString(seat.Machine) + ",\"move\":" + JsonString(seat.MoveTo) +
         ",\"percent\":" + std::to_string(SeatPercent(seat)) + ",\"state\":\"" +
         SeatStateName(seat.State) + "\",\"last\":" + std::to_string(last) + "}";
}

TLiveView::TLiveView(TGradeScale scale) : scale_(scale) {}

// Takes the full list of seats, not a difference: a seat held from before but missing from the
// list counts as removed.
void TLiveView::SetSeats(const std::vector<TSeatView>& seats) {
  std::set<int64_t> present;
  for (const TSeatView& seat : seats) present.insert(seat.Seat);
  for (auto at = seats_.begin(); at != seats_.end();) {
    if (present.count(at->first)) {
      ++at;
      continue;
    }
    removedSeats_.insert(at->first);
    // A removed seat must lose its pending change too, or TakeChangesJson would look it up in
    // seats_, create an empty entry and write broken JSON.
    changedSeats_.erase(at->first);
    at = seats_.erase(at);
  }
  for (const TSeatView& seat : seats) {
    std::string json = SeatJson(seat);
    // A new seat starts here as an empty string, which no seat's JSON equals, so it is marked as
    // changed without a separate case.
    std::string& kept = seats_[seat.Seat];
    if (kept == json) continue;
    kept = std::move(json);
    changedSeats_.insert(seat.Seat);
  }
}

void TLiveView::SetRecord(const std::string& run, const TJournalRecord& record) {
  // The size before the push is the index the new record will get; for a known run try_emplace
  // leaves the old index in place.
  const auto [at, added] = runIndex_.try_emplace(run, runs_.size());
  if (added) {
    runs_.push_back(record);
  } else {
    // Overwriting in place keeps the runs in the order they were first seen, which the summary's
    // pupils follow.
    runs_[at->second] = record;
  }
  runsChanged_ = true;
  summaryStale_ = true;
}

void TLiveView::SetSession(bool accepting, bool ended, const std::string& savingTrouble,
                           const std::string& codeWarning) {
  // Setting the same values again leaves no mark, so repeated calls cause no message by
  // themselves.
  if (accepting == accepting_ && ended == ended_ && savingTrouble == savingTrouble_ &&
      codeWarning == codeWarning_) {
    return;
  }
  accepting_ = accepting;
  ended_ = ended;
  savingTrouble_ = savingTrouble;
  codeWarning_ = codeWarning;
  sessionChanged_ = true;
}

void TLiveView::SetTests(std::vector<TLiveTest> tests) {
  if (tests == tests_) return;
  tests_ = std::move(tests);
  // The tests share the session's flag because Message writes both into every message.
  sessionChanged_ = true;
}

// The pointers lead into runs_, so use them before the next SetRecord, which may overwrite or add
// records.
std::vector<const TJournalRecord*> TLiveView::Runs() const {
  std::vector<const TJournalRecord*> runs;
  runs.reserve(runs_.size());
  for (const TJournalRecord& run : runs_) runs.push_back(&run);
  return runs;
}

const TLiveSummary& TLiveView::Summary() {
  // This flag is apart from runsChanged_ because AllJson may refresh the summary while the change
  // still waits to be taken.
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
  out += ",\"saving\":" + JsonString(savingTrouble_) + ",\"codes\":" + JsonString(codeWarning_) +
         ",\"removed\":[";
  // Everything holds only the seats there are; the seats gone go with the changes.
  if (std::string_view(type) == "changes") {
    for (auto at = removedSeats_.begin(); at != removedSeats_.end(); ++at) {
      out += (at == removedSeats_.begin() ? "" : ",") + std::to_string(*at);
    }
    removedSeats_.clear();
  }
  return out + "]}";
}

std::string TLiveView::AllJson(std::chrono::system_clock::time_point now) {
  std::string seats;
  for (const auto& [id, json] : seats_) {
    if (!seats.empty()) seats += ',';
    seats += json;
  }
  return Message("all", now, seats, true);
}

// Returns an empty string when nothing changed. Otherwise the changes are used up by the call, so
// one result has to serve every receiver; a second call would not repeat it.
std::string TLiveView::TakeChangesJson(std::chrono::system_clock::time_point now) {
  if (changedSeats_.empty() && removedSeats_.empty() && !runsChanged_ && !sessionChanged_) {
    return {};
  }
  std::string seats;
  for (const int64_t id : changedSeats_) {
    if (!seats.empty()) seats += ',';
    seats += seats_[id];
  }
  // Copied before the flag is reset, so the summary goes along just when a record came in.
  // removedSeats_ is not cleared here, as Message has yet to write it.
  const bool withSummary = runsChanged_;
  changedSeats_.clear();
  runsChanged_ = false;
  sessionChanged_ = false;
  return Message("changes", now, seats, withSummary);
}
