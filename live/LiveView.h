// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/grading/Grading.h"
#include "kit/journal/JournalRecord.h"
#include "live/LiveSummary.h"
#include "server/ClassRoom.h"

// How many of the hardest questions the page lists.
constexpr size_t kHardestShown = 5;

// The state's name as the page knows it: "answering", "waiting", "finished",
// "restarted", "left".
const char* SeatStateName(TSeatState state);

// One seat as a JSON object: {"seat","pupil","class","test","question","length","right",
// "wrong","percent","state","last"}; "percent" is as the results screen and the journal
// give it (right answers of the whole run), "last" the wall time of the last answer in
// milliseconds since 1970, 0 before the first.
std::string SeatJson(const TSeatView& seat);

// What the teacher's live page shows, kept between the pushes to it: the seats as last
// sent and the session's runs by their latest record. Owns copies of both; knows nothing
// of the class room or of HTTP, which hand it what changed and send what it returns.
//
// Every message is one JSON object: {"type":"all"|"changes","now":ms,"accepting":bool,
// "ended":bool,"tests":[{"id":n,"title":..,"released":bool}...],"seats":[seat...],
// "summary":{...},"saving":text,"codes":text,"removed":[seat number...]}; "all" holds
// every seat, "changes" only the seats that changed, those gone ("removed") and the
// summary only when a record did; "tests" are the tests offered, "released" when their
// mistakes are; "saving" is why answers cannot be saved now, empty while they can;
// "codes" warns of class codes being guessed, empty while they are not.
class TLiveView {
 public:
  explicit TLiveView(TGradeScale scale = {});

  // The class room's seats now; those that differ from what was sent become changes.
  void SetSeats(const std::vector<TSeatView>& seats);
  // A run's record as just written; run names the run (its record's file).
  void SetRecord(const std::string& run, const TJournalRecord& record);
  void SetSession(bool accepting, bool ended, const std::string& savingTrouble = {},
                  const std::string& codeWarning = {});
  // The tests offered, as the class room lists them, each with whether its mistakes are
  // released.
  struct TLiveTest {
    int32_t Id = 0;
    std::string Title;
    bool Released = false;
    bool operator==(const TLiveTest&) const = default;
  };
  void SetTests(std::vector<TLiveTest> tests);

  // Everything, for a page that has just connected; the changes are kept for the others.
  std::string AllJson(std::chrono::system_clock::time_point now);
  // What changed since the last call, and forgets it; empty when nothing did.
  std::string TakeChangesJson(std::chrono::system_clock::time_point now);

  // The session's runs in the order they began, for the reports and the summary.
  std::vector<const TJournalRecord*> Runs() const;
  const TGradeScale& Scale() const { return scale_; }
  const TLiveSummary& Summary();

 private:
  std::string Message(const char* type, std::chrono::system_clock::time_point now,
                      const std::string& seats, bool withSummary);

  TGradeScale scale_;
  std::map<int64_t, std::string> seats_;  // each seat's JSON as last set
  std::set<int64_t> changedSeats_;
  std::map<std::string, size_t> runIndex_;  // run -> position in runs_
  std::vector<TJournalRecord> runs_;
  bool runsChanged_ = false;
  bool sessionChanged_ = false;
  bool summaryStale_ = true;
  TLiveSummary summary_;
  std::vector<TLiveTest> tests_;
  bool accepting_ = true;
  bool ended_ = false;
  std::string savingTrouble_;
  std::string codeWarning_;
  std::set<int64_t> removedSeats_;
};
