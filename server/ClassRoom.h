// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The class server's state: the kit's tests, every pupil's seat and run, the class code,
// the journal records of the runs and the lesson itself (whether it takes new runs,
// whether it has ended). Plain C++: no sockets, no HTTP, no Qt; the server's HTTP edge
// (tools/quizclass) turns requests into the calls below and their results back into
// replies, and tests drive it by calls alone.
//
// For the teacher's side (the live page, the terminal's commands), the state offers:
//   - Snapshot(): every seat as a plain TSeatView (pupil, class, test, question n,
//     right, wrong, state, time of the last answer);
//   - SetRecordObserver(): told each record as it goes to the journal;
//   - SetAccepting(), EndSession(), LetStartAgain(): take or refuse new runs, end the
//     lesson (open runs recorded as exited), let one pupil start again (the old run
//     recorded as restarted);
//   - ReleaseMistakes(): let the pupils with a finished run of a test see their own
//     mistakes; from then on a new run of that test needs LetStartAgain.
//
// The lesson is kept with the journal (LessonFile.h): every run's record names the
// lesson, and the lesson file beside the records holds the seats, their numbers and
// the lesson's state, so a server started again goes on with the same lesson until the
// teacher ends it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/bank/RandomSource.h"
#include "kit/bank/TestRun.h"
#include "kit/class/ClassMessages.h"
#include "kit/class/ClassRoutes.h"
#include "kit/journal/JournalRecord.h"
#include "platform/TextEncoding.h"
#include "server/AnswerLog.h"
#include "server/CodeGuard.h"
#include "server/JournalWriter.h"
#include "server/LessonFile.h"

// A test of the kit as the server deals it: its title and its bank as read. The bank
// is read only, and every seat's run of the test shares it.
struct TServedTest {
  std::string Title;     // UTF-8
  std::string FileName;  // the bank file, as the catalogue names it (UTF-8)
  std::shared_ptr<const TBank> Bank = std::make_shared<const TBank>();
  TTextEncoding Encoding = TTextEncoding::Cp1251;
  std::string BankSha256;
  int64_t BankSize = 0;
};

// What is wrong with a test of the kit, for the teacher.
struct TServedTestProblem {
  std::string Title;
  std::string Problem;  // Russian
};

// Reads the kit's catalogue and every bank it names, with the programs' own readers.
// A test whose bank is missing or empty stays in the list (its row keeps the
// catalogue's numbering) but is not offered; it is told to problems. False when the
// catalogue itself cannot be read.
bool LoadServedTests(const std::filesystem::path& kitDirectory, std::vector<TServedTest>* tests,
                     std::vector<TServedTestProblem>* problems);

// Where a seat stands, as the teacher sees it.
enum class TSeatState {
  Answering,          // a question is on the pupil's screen
  WaitingForNetwork,  // answering, but the pupil's machine has not been heard for a while
  Finished,
  Restarted,  // the teacher let the pupil start again; the pupil has not yet come back
  Left,       // the pupil left the run
  Ended,      // the teacher ended the lesson while the run was open; it is recorded
};

// One seat in a snapshot.
struct TSeatView {
  int64_t Seat = 0;  // stays the same for the pupil, class and test all session
  std::string Pupil;
  std::string Class;
  std::string Test;
  int32_t Question = 0;  // the question on screen, 1 .. RunLength (RunLength once finished)
  int32_t RunLength = kRunLength;
  int32_t Right = 0;
  int32_t Wrong = 0;
  TSeatState State = TSeatState::Answering;
  std::chrono::system_clock::time_point LastAnswer{};  // epoch when none yet
  int32_t Restarts = 0;  // runs of the seat begun again before they were finished
  std::string Machine;   // the address of the pupil's machine
  std::string MoveTo;    // a machine that asked for the open run; empty when none did
};

// The clocks the state reads; tests hand in their own.
struct TClassClock {
  std::function<std::chrono::steady_clock::time_point()> Steady = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<std::chrono::system_clock::time_point()> Wall = [] {
    return std::chrono::system_clock::now();
  };
};

// A pupil not heard from for this long while answering is shown as waiting for the network:
// the runner says it is alive every kAliveEveryMs while a question is on screen, so this is
// three of its signs missed, not a pupil thinking.
constexpr std::chrono::seconds kQuietAfter{3 * kAliveEveryMs / 1000 + 1};

// Requests a seat may make: this many at once (more than a whole run), and this many more
// each second (a pupil answers at most one a second).
constexpr double kSeatBurst = 50;
constexpr double kSeatPerSecond = 5;

// A seat's share of requests: a bucket of kSeatBurst, refilled at kSeatPerSecond.
class TRateBucket {
 public:
  // True and one taken when there is one to take.
  bool Take(std::chrono::steady_clock::time_point now);

 private:
  double tokens_ = kSeatBurst;
  std::chrono::steady_clock::time_point last_{};
  bool started_ = false;
};

// What became of a teacher's control of the lesson.
enum class TControlResult {
  Done,
  LessonEnded,  // an ended lesson takes no new runs again
  NoSuchSeat,
  NoSuchTest,
  RunsOpen,  // the test's mistakes wait until none of its runs is being answered
};

// Why a control was refused, as the teacher reads it (Russian); empty for Done.
std::string_view ControlRefusal(TControlResult result);

template <class T>
struct TOutcome {
  TRefusal Refusal = TRefusal::None;
  T Reply{};
  // The reply may go only once the run's log has this sequence on the disk (Durable());
  // 0: at once.
  uint64_t WaitFor = 0;
  bool Ok() const { return Refusal == TRefusal::None; }
};

class TClassRoom {
 public:
  struct TOptions {
    std::filesystem::path JournalDirectory;  // where the runs' records go; empty: none
    std::string Code;                        // the class code pupils must give
    std::string Secret;                      // keys the pupils' tokens; kept across restarts
    std::string Host;                        // the server's name in the records
    std::string ClassName;                   // the class the teacher named; may be empty
    TRandomSource* Random = nullptr;         // null: the process-wide generator
    TClassClock Clock;
  };

  // Told each record as it goes to the journal; run is the record's file name.
  using TRecordObserver = std::function<void(const std::string& run, const TJournalRecord& record)>;
  // Told, on the log's own thread, the sequence up to which the log is on the disk, and
  // when saving fails (the reason) or works again (empty).
  using TDurableObserver = std::function<void(uint64_t durable)>;
  using TTroubleObserver = std::function<void(const std::string& trouble)>;

  TClassRoom(std::vector<TServedTest> tests, TOptions options);
  ~TClassRoom();
  TClassRoom(const TClassRoom&) = delete;
  TClassRoom& operator=(const TClassRoom&) = delete;

  // Goes on with the lesson kept beside the journal, unless the teacher ended it or it
  // was given with other tests: its seats with their numbers, whether it takes new runs,
  // its released tests and every run of it; a run in progress is taken up as it was, the
  // same pupil, class and test joining it again at the question on screen (a run
  // begun before this server kept lessons: at a new question). A damaged lesson file is
  // told on the terminal and a new lesson begins, taking up the runs the journal holds
  // as in progress; no record is changed but those of runs taken up. How many runs in
  // progress were taken up.
  int ResumeFromJournal();
  // The lesson: its teacher key for the live page (kept with it, new for a new lesson;
  // empty when the system gave no random bytes, and the server must not serve then),
  // when it began, and whether it goes on from a server before this one.
  const std::string& LessonKey() const { return lesson_.Key; }
  const std::string& LessonStarted() const { return lesson_.Started; }
  bool LessonResumed() const { return lessonResumed_; }
  // Hands the records of the lesson's runs read at ResumeFromJournal, in the order the
  // runs began; a record written since goes to the record observer instead.
  void ForEachLessonRecord(const TRecordObserver& take) const;

  // The tests offered to pupils.
  TTestsReply Tests() const;

  // Checks a class code a machine gave: None when right, WrongCode, or TooManyCodes
  // while the machine, or every machine together, has given too many wrong ones
  // (TCodeGuard).
  TRefusal CheckCode(const std::string& code, const std::string& host);
  // Wrong class codes given so far, and from how many machines, for the teacher.
  int64_t WrongCodes() const { return codeGuard_.WrongCodes(); }
  size_t CodeGuessers() const { return codeGuard_.Guessers(); }

  // A pupil joins: the open run of this pupil, class and test, else a new run. host is
  // the pupil's machine, for the record; a machine makes at most kNewSeatsBurst seats
  // at once and kNewSeatsPerAddress more a minute (TooFast past that). An open run is
  // given only to the machine holding its secret (the reply's Secret, derived from
  // TOptions::Secret, so it outlives a restart of the server) whatever its address now,
  // or to the one the teacher moved it to; any other is refused RunElsewhere.
  TOutcome<TJoinReply> Join(const TJoinRequest& request, std::string_view host);
  // Grades an answer once; the same answer id again gets the same verdict.
  TOutcome<TAnswerReply> Answer(const TAnswerRequest& request);
  // The run's screen now.
  TOutcome<TClassScreen> Screen(const TTokenRequest& request);
  // Whether the machine at host may act with the token: RunMoved when the token's run is
  // open on another machine (the teacher moved it there), else None (an unknown token is
  // for the call itself to refuse).
  TRefusal CheckMachine(const std::string& token, const std::string& host) const;
  // The pupil's restart button: the run so far recorded as restarted (with no answer
  // too), a new run begun, with a token of its own (the old one acts no more). A question
  // on screen and not answered comes back first in the new run, its answers where they
  // stood: restarting deals nothing new (the same holds after LetStartAgain). Also the
  // way into the new run of a pupil the teacher let start again (the old token is
  // refused RestartAllowed).
  TOutcome<TJoinReply> Restart(const TTokenRequest& request);
  // The pupil's exit button: the run so far recorded as exited.
  TOutcome<bool> Leave(const TTokenRequest& request);
  // The pupil's own mistakes in the run: only when the run is finished and its test's
  // mistakes are released (else MistakesClosed). The record notes that they were shown.
  TOutcome<TMistakesReply> Mistakes(const TTokenRequest& request);
  // The runner's sign of life: the seat counts as heard now, and nothing else changes.
  TOutcome<bool> Alive(const TTokenRequest& request);

  // The teacher's side.
  std::vector<TSeatView> Snapshot() const;
  void SetRecordObserver(TRecordObserver observer);
  // Takes or refuses new runs; once the lesson has ended, LessonEnded and nothing changes.
  TControlResult SetAccepting(bool accepting);
  bool Accepting() const { return accepting_; }
  // Ends the lesson: records every open run as exited and takes no new ones, for good.
  void EndSession();
  bool Ended() const { return ended_; }
  // The seat's open run recorded as restarted; the pupil's next join begins a new run.
  // False when there is no such seat. The pupil's next run needs no further leave, even
  // of a test whose mistakes are released.
  bool LetStartAgain(int64_t seat);
  // Moves the seat's open run to the machine that last asked for it (a pupil whose
  // machine broke, say): only that machine acts with the run from now on, and the old
  // one is told the test goes on elsewhere. False when no machine asked.
  bool MoveSeat(int64_t seat);
  // Takes the seat away (a made-up pupil): its open run, if answered, recorded as exited,
  // its token acting no more, and the seat gone from the snapshot. False when there is
  // no such seat.
  bool RemoveSeat(int64_t seat);

  // Releases the mistakes of a test (its id in Tests()) for the rest of the session.
  // Refused while a run of it is still being answered, so that no pupil sees the key
  // before their own run is over; those runs are counted in openRuns.
  TControlResult ReleaseMistakes(int32_t test, int* openRuns);
  bool MistakesReleased(int32_t test) const { return released_.count(test) > 0; }

  // Returns once every record handed to the journal so far is written. Records go to
  // the run log (TAnswerLog) first, synced in batches, and to their files behind the
  // replies (TJournalWriter); the destructor writes what is left.
  void FlushJournal();
  // Why the journal could not be opened at construction (another server keeps it, a
  // file cannot be written); empty when it was. The server must not serve then.
  const std::string& JournalError() const { return journalError_; }
  // The run log's sequence now on the disk (everything, without a journal).
  uint64_t Durable() const;
  // Why answers cannot be saved now; empty while they can.
  std::string SavingTrouble() const;
  void SetDurableObserver(TDurableObserver observer);
  void SetTroubleObserver(TTroubleObserver observer);

  const std::string& Code() const { return options_.Code; }
  const std::string& ClassName() const { return options_.ClassName; }
  size_t SeatCount() const { return seats_.size(); }

 private:
  struct TSeat;

  TSeat* SeatOfToken(const std::string& token, TRefusal* refusal);
  // The seat of a finished run its runner has left, for its mistakes; nullptr (refusal
  // left as it is) when the token is no such run's.
  TSeat* SeatOfLeftRun(const std::string& token, TRefusal* refusal);
  // What is wrong with a join's pupil, class and test (their tidied forms), if anything.
  TRefusal CheckJoin(const std::string& pupil, const std::string& group, int32_t test) const;
  // A seat for a pupil's first run of a test; nullptr when the machine at host has made
  // its share of new seats.
  TSeat* NewSeat(const std::string& key, const std::string& pupil, const std::string& group,
                 int32_t test, std::string_view host);
  void BeginRun(TSeat& seat);
  void ShowNext(TSeat& seat);
  void WriteRecord(TSeat& seat, const char* status);
  void PutRecord(TSeat& seat);
  bool NeedsLeave(const TSeat* seat, int32_t test) const;
  void CloseRun(TSeat& seat, const char* status, TSeatState state);
  // Keeps the question on screen for the seat's next run, which a restart begins.
  void KeepShownQuestion(TSeat& seat);
  // Deals the current question's answers in a new random order, or shows them in the
  // order given (a new one when it does not fit the question).
  void Deal(TSeat& seat);
  void ShowInOrder(TSeat& seat, std::vector<int32_t> order);
  // The answer the seat's screen shows in a slot.
  int32_t AnswerInSlot(const TSeat& seat, int32_t slot) const;
  // Takes up one record of the journal; true when it gave a new seat.
  bool ResumeRun(TJournalRecord record, const std::string& fileName);
  // The seat's run as its record has it: the run's figures, and the question on screen
  // when the record tells it of this very bank (else a new one is drawn).
  void RunFromRecord(TSeat& seat, TJournalRecord record, const std::string& fileName);
  // Goes on with a kept lesson; how many runs in progress were taken up.
  int TakeUpLesson(const TLesson& kept);
  // The kept lesson's seats of tests still offered, by seat key, each with what the
  // lesson kept of it.
  std::map<std::string, const TLessonSeat*> TakeUpSeats(const TLesson& kept);
  // The records of this lesson's runs in the journal, in the order the runs began, with
  // their file names.
  std::vector<std::pair<std::string, TJournalRecord>> LessonRunsInJournal() const;
  // A kept seat's latest run; true when it is in progress.
  bool TakeUpRun(TSeat& seat, const TJournalRecord& record, const std::string& fileName,
                 const TLessonSeat& kept);
  // The index of the offered test of this title; -1 when none.
  int32_t TestNamed(const std::string& title) const;
  TLesson LessonNow() const;
  // Writes the lesson file when the lesson changed since it was last written.
  void SaveLesson();
  TClassScreen ScreenOf(const TSeat& seat) const;
  TSeatView ViewOf(const TSeat& seat) const;
  std::string TokenOf(const TSeat& seat) const;
  // The secret of the seat's run for the machine it is driven from.
  std::string SecretOf(const TSeat& seat) const;
  std::string KeyedDigest(const std::string& message) const;
  // Whether the machine at host, giving secret, drives the seat's open run.
  bool Drives(const TSeat& seat, const std::string& secret, std::string_view host) const;
  // The seat's run as its machine is given it: token, title, screen and secret.
  TJoinReply Admit(const TSeat& seat) const;
  void Durable(uint64_t durable);
  void Trouble(const std::string& trouble);

  std::vector<TServedTest> tests_;
  TOptions options_;
  TRandomSource& random_;
  std::map<std::string, std::unique_ptr<TSeat>> seats_;  // by pupil, class and test
  std::map<std::string, TSeat*> byToken_;
  // Tokens of runs the teacher closed (a restart allowed, the lesson ended), and why:
  // the pupil's next request is told so instead of meeting an unknown token.
  std::map<std::string, std::pair<TSeat*, TRefusal>> closedByTeacher_;
  // Tokens of finished runs whose runner has left, by the seat's key: the pupil's launcher
  // asks for the run's mistakes with them afterwards. At most one a seat, its latest run.
  std::map<std::string, std::string> leftFinished_;
  TRecordObserver recordObserver_;
  bool accepting_ = true;
  bool ended_ = false;
  std::set<int32_t> released_;  // tests whose mistakes the pupils may see
  // The lesson's own number, start, kit and key; the rest of it is the state above.
  TLesson lesson_;
  bool lessonResumed_ = false;
  int32_t lessonRuns_ = 0;  // runs begun in the lesson so far
  std::vector<std::pair<std::string, TJournalRecord>> lessonRecords_;  // read at resume
  std::string savedLesson_;  // the lesson file as last written
  bool lessonTrouble_ = false;
  int64_t nextSeat_ = 1;
  int serial_ = 0;
  std::unique_ptr<TJournalWriter> writer_;  // null without a journal directory
  std::unique_ptr<TAnswerLog> log_;         // null without a journal directory
  TCodeGuard codeGuard_;
  std::map<std::string, TMinuteShare> newSeats_;  // each machine's share of new seats
  std::string journalError_;
  // Set on the server's thread, read on the log's.
  mutable std::mutex observersMutex_;
  TDurableObserver durableObserver_;
  TTroubleObserver troubleObserver_;
  std::string trouble_;
};
