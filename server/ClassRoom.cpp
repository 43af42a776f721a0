// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/ClassRoom.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

#include "kit/bank/KitBank.h"
#include "kit/catalogue/BankChoice.h"
#include "kit/catalogue/Catalogue.h"
#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalLeftovers.h"
#include "kit/journal/ReadRecords.h"
#include "kit/journal/RunRecord.h"
#include "kit/journal/Sha256.h"
#include "kit/report/RunMistakes.h"
#include "platform/FileLookup.h"
#include "platform/HexText.h"
#include "platform/OutsideFile.h"
#include "server/AnswerOrder.h"

namespace {

// The longest name and class a pupil may give, in bytes of UTF-8.
constexpr size_t kMaxPupilBytes = 120;
constexpr size_t kMaxClassBytes = 40;
// The user the server's records name.
// Machines remembered for their share of new seats.
constexpr size_t kMaxSeatHosts = 4096;
// A record file larger than this is not one the server wrote.
constexpr std::uint64_t kMaxSessionRecordBytes = 4 << 20;

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string SeatKey(const std::string& pupil, const std::string& group, int32_t test) {
  return pupil + '\n' + group + '\n' + std::to_string(test);
}

uint32_t Tag(TRandomSource& random) { return static_cast<uint32_t>(random.Next()); }

// A new lesson's number and teacher key, from the system's cryptographic source: a pupil
// who saw one lesson's page learns nothing of the next one's key.
int32_t NewLessonNumber() {
  uint32_t bits = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&bits), sizeof bits) != 1) return 1;
  return std::max<int32_t>(1, static_cast<int32_t>(bits & 0x7fffffff));
}

// Empty when the system gives no random bytes: no key is safer than a guessable one.
std::string NewLessonKey() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  return HexText(bytes, sizeof bytes);
}

}  // namespace

// One pupil's place: the run on screen, its record so far and where its record file is.
struct TClassRoom::TSeat {
  int64_t Id = 0;
  std::string Key;
  int32_t TestIndex = 0;
  std::unique_ptr<TTestRun> Run;
  TJournalRecord Record;
  std::string FileName;  // of the open run's record; empty until a run begins
  TSeatState State = TSeatState::Answering;
  bool Open = false;        // a run the pupil can still answer (not finished, left or ended)
  bool LeaveGiven = false;  // the teacher let the pupil begin one more run
  std::chrono::steady_clock::time_point Shown{};
  std::chrono::steady_clock::time_point Heard{};
  std::chrono::system_clock::time_point LastAnswer{};
  TRateBucket Bucket;
  uint64_t LastWrite = 0;  // the run log's sequence of the seat's latest record
  int32_t Restarts = 0;
  // The question a run begun again left unanswered, and the slot of its right answer:
  // the next run shows it first. -1: none.
  int32_t PendingQuestion = -1;
  std::vector<int32_t> PendingOrder;
  // The order of the answers on screen: slot s shows answer Order[s].
  std::vector<int32_t> Order;
  std::string MoveTo;  // another machine that asked for the open run
  // The teacher moved the open run to Record.Host: that machine's next join is given it,
  // with no secret yet.
  bool Handover = false;
  std::string LeaveRun;  // the record of the run the teacher let the pupil begin again
};

bool TRateBucket::Take(std::chrono::steady_clock::time_point now) {
  if (started_) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    if (seconds > 0) tokens_ = std::min(kSeatBurst, tokens_ + seconds * kSeatPerSecond);
  }
  started_ = true;
  last_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

bool LoadServedTests(const std::filesystem::path& kitDirectory, std::vector<TServedTest>* tests,
                     std::vector<TServedTestProblem>* problems) {
  const TLookup found = FindKitFile(kitDirectory, kCatalogueName);
  if (found.Match == TLookupMatch::None) return false;
  const TCatalogueFile file = ReadCatalogueFile(found.Path);
  if (file.Result == TCatalogueRead::CannotOpen) return false;
  const TTextEncoding encoding = DetectTextEncoding(file.Bytes);
  const TCatalogue catalogue = ReadCatalogue(file.Bytes);
  for (size_t row = 0; row < catalogue.Titles.size(); ++row) {
    TServedTest test;
    test.Title = DecodeText(catalogue.Titles[row], encoding);
    if (row < catalogue.FileNames.size()) {
      const TBankChoice choice = ResolveBankFile(kitDirectory, catalogue.FileNames[row], encoding);
      test.FileName = choice.Name;
      TFileRead bank;
      bank.Error = TFileError::Missing;
      if (choice.Found.Match != TLookupMatch::None) bank = ReadBankFile(choice.Found.Path);
      if (bank.Ok()) {
        test.BankSize = static_cast<int64_t>(bank.Bytes.size());
        test.BankSha256 = Sha256Hex(bank.Bytes);
        test.Encoding = DetectTextEncoding(bank.Bytes);
        test.Bank = std::make_shared<const TBank>(LoadBank(std::move(bank.Bytes)));
        if (test.Bank->empty() && problems) {
          problems->push_back({test.Title, "в банке нет ни одного вопроса"});
        }
      } else if (problems) {
        problems->push_back(
            {test.Title, "банк " + choice.Name + ": " + FileErrorWords(bank.Error)});
      }
    } else if (problems) {
      problems->push_back({test.Title, "в каталоге нет имени файла банка"});
    }
    tests->push_back(std::move(test));
  }
  return true;
}

TClassRoom::TClassRoom(std::vector<TServedTest> tests, TOptions options)
    : tests_(std::move(tests)),
      options_(std::move(options)),
      random_(options_.Random ? *options_.Random : ProcessRandom()) {
  lesson_.Id = NewLessonNumber();
  lesson_.Started = IsoLocalTime(options_.Clock.Wall());
  std::vector<std::string> titles;
  for (const TServedTest& test : tests_) titles.push_back(test.Title);
  lesson_.Kit = KitFingerprint(titles);
  lesson_.Key = NewLessonKey();
  if (options_.JournalDirectory.empty()) return;
  writer_ = std::make_unique<TJournalWriter>(
      options_.JournalDirectory, [this](const std::string&, const std::string& error) {
        // While the log cannot be written either, the teacher has been told already, and
        // every record is written again once it can.
        if (!SavingTrouble().empty()) return;
        std::fprintf(stderr, "quizclass: не удалось записать результат в журнал: %s\n",
                     error.c_str());
      });
  // What the log holds of a server that ended without writing every record file goes
  // into the files first; then the files are the journal, and the log starts empty.
  log_ = std::make_unique<TAnswerLog>();
  std::map<std::string, std::string> replayed;
  if (!log_->Open(options_.JournalDirectory, &replayed, &journalError_)) return;
  for (const auto& [name, bytes] : replayed) {
    // The log's record is the run's newest: a record file is written only from it, so a
    // temporary file a killed writer left holds nothing newer.
    std::error_code ignored;
    std::filesystem::remove(options_.JournalDirectory / TemporaryRecordName(name), ignored);
    std::string error;
    if (!WriteRecordFile(options_.JournalDirectory, name, bytes, &error)) {
      journalError_ = name + ": " + error;
      return;
    }
  }
  log_->Start(
      [this](uint64_t durable) { Durable(durable); },
      [this](const std::string& trouble) { Trouble(trouble); },
      [this](const std::string& name, const std::string& bytes) { writer_->Put(name, bytes); },
      &journalError_);
}

void TClassRoom::Durable(uint64_t durable) {
  std::lock_guard<std::mutex> lock(observersMutex_);
  if (durableObserver_) durableObserver_(durable);
}

void TClassRoom::Trouble(const std::string& trouble) {
  std::lock_guard<std::mutex> lock(observersMutex_);
  // The teacher hears of it at once, once, and again when it is over.
  if (!trouble.empty()) {
    std::fprintf(stderr,
                 "quizclass: ВНИМАНИЕ: ответы учеников не сохраняются: %s. Ученики не получают "
                 "оценок ответов, пока запись не наладится: освободите место на диске или "
                 "верните папку журнала.\n",
                 trouble.c_str());
  } else {
    std::fprintf(stderr, "quizclass: ответы учеников снова сохраняются.\n");
  }
  trouble_ = trouble;
  if (troubleObserver_) troubleObserver_(trouble);
}

uint64_t TClassRoom::Durable() const {
  return log_ ? log_->Durable() : std::numeric_limits<uint64_t>::max();
}

std::string TClassRoom::SavingTrouble() const {
  std::lock_guard<std::mutex> lock(observersMutex_);
  return trouble_;
}

void TClassRoom::SetDurableObserver(TDurableObserver observer) {
  std::lock_guard<std::mutex> lock(observersMutex_);
  durableObserver_ = std::move(observer);
}

void TClassRoom::SetTroubleObserver(TTroubleObserver observer) {
  std::lock_guard<std::mutex> lock(observersMutex_);
  troubleObserver_ = std::move(observer);
}

TClassRoom::~TClassRoom() {
  // The log goes first: its thread hands records to the writer.
  log_.reset();
}

void TClassRoom::FlushJournal() {
  if (log_) log_->Flush();
  if (writer_) writer_->Flush();
}

TTestsReply TClassRoom::Tests() const {
  TTestsReply reply;
  for (size_t k = 0; k < tests_.size(); ++k) {
    if (!tests_[k].Bank->empty()) reply.Tests.push_back({static_cast<int32_t>(k), tests_[k].Title});
  }
  return reply;
}

std::string TClassRoom::TokenOf(const TSeat& seat) const {
  // The token is the run's own: a restart makes a new one, and a server that restarts
  // gives the resumed run the same token, so the pupil's runner goes on with it.
  return KeyedDigest(seat.Key + '\n' + seat.FileName);
}

std::string TClassRoom::SecretOf(const TSeat& seat) const {
  // Of the seat and the machine its run was last given to, whose address the record
  // keeps: a restarted server derives the same, and so does a restart of the run, whose
  // reply may be lost; a move to another machine makes a new one.
  return KeyedDigest("machine\n" + seat.Key + '\n' + seat.Record.Host);
}

bool TClassRoom::Drives(const TSeat& seat, const std::string& secret, std::string_view host) const {
  if (seat.Handover && seat.Record.Host == host) return true;
  const std::string expected = SecretOf(seat);
  return secret.size() == expected.size() &&
         CRYPTO_memcmp(secret.data(), expected.data(), expected.size()) == 0;
}

TJoinReply TClassRoom::Admit(const TSeat& seat) const {
  TJoinReply reply;
  reply.Token = TokenOf(seat);
  reply.Title = tests_[seat.TestIndex].Title;
  reply.Screen = ScreenOf(seat);
  reply.Secret = SecretOf(seat);
  return reply;
}

std::string TClassRoom::KeyedDigest(const std::string& message) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), options_.Secret.data(), static_cast<int>(options_.Secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return HexText(digest, std::min<unsigned int>(length, 16));
}

void TClassRoom::BeginRun(TSeat& seat) {
  // The seat's last run is over for good: its mistakes are asked no more.
  leftFinished_.erase(TokenOf(seat));
  const TServedTest& test = tests_[seat.TestIndex];
  seat.Run = std::make_unique<TTestRun>(test.Bank, random_);
  seat.Record.Answers.clear();
  seat.Record.Started = IsoLocalTime(options_.Clock.Wall());
  seat.Record.Status.clear();
  seat.Record.MistakesShown = -1;
  seat.LeaveGiven = false;
  seat.FileName =
      RecordFileName(options_.Clock.Wall(), options_.Host, getpid(), ++serial_, Tag(random_));
  seat.Open = true;
  seat.State = TSeatState::Answering;
  // The time since the last answer is the new run's: none yet.
  seat.LastAnswer = {};
  byToken_[TokenOf(seat)] = &seat;
  TTestRun& run = *seat.Run;
  if (seat.PendingQuestion >= 0 && seat.PendingQuestion < static_cast<int32_t>(run.Bank->size())) {
    run.Current = seat.PendingQuestion;
    ShowInOrder(seat, seat.PendingOrder);
  } else {
    Deal(seat);
  }
  seat.PendingQuestion = -1;
  seat.PendingOrder.clear();
  seat.Shown = options_.Clock.Steady();
  // The dealt run is recorded before its first answer, so a server started again shows
  // the pupil the same question.
  seat.Record.Lesson = lesson_.Id;
  seat.Record.LessonRun = ++lessonRuns_;
  WriteRecord(seat, kStatusAnswering);
}

void TClassRoom::Deal(TSeat& seat) {
  const TTestRun& run = *seat.Run;
  ShowInOrder(seat, run.CurrentQuestion() ? DealAnswerOrder(run.ShownSlots(), random_)
                                          : std::vector<int32_t>{});
}

void TClassRoom::ShowInOrder(TSeat& seat, std::vector<int32_t> order) {
  TTestRun& run = *seat.Run;
  if (!run.CurrentQuestion()) return;
  if (static_cast<int32_t>(order.size()) != run.ShownSlots()) {
    order = DealAnswerOrder(run.ShownSlots(), random_);
  }
  seat.Order = std::move(order);
  // The run scores against the slot of the right answer, wherever the order put it.
  run.CorrectSlot = std::max(0, SlotOfAnswer(seat.Order, 0));
}

int32_t TClassRoom::AnswerInSlot(const TSeat& seat, int32_t slot) const {
  if (slot >= 0 && slot < static_cast<int32_t>(seat.Order.size())) return seat.Order[slot];
  return seat.Run->AnswerInSlot(slot);
}

void TClassRoom::KeepShownQuestion(TSeat& seat) {
  const TTestRun& run = *seat.Run;
  if (run.Finished || !run.CurrentQuestion()) return;
  seat.PendingQuestion = run.Current;
  seat.PendingOrder = seat.Order;
  ++seat.Restarts;
}

void TClassRoom::ShowNext(TSeat& seat) {
  // The answers are placed once a question: the pupil's window shows them as sent.
  if (!seat.Run->Finished) Deal(seat);
  seat.Shown = options_.Clock.Steady();
}

void TClassRoom::WriteRecord(TSeat& seat, const char* status) {
  if (!log_) return;
  const TTestRun& run = *seat.Run;
  CloseRunRecord(run, status, options_.Clock.Wall(), &seat.Record);
  // The question on screen goes with the record, so a server started again shows it.
  const bool showing = !run.Finished && run.CurrentQuestion() && status == kStatusAnswering;
  seat.Record.ShownQuestion = showing ? run.Current : -1;
  seat.Record.ShownSlot = showing ? run.CorrectSlot : -1;
  seat.Record.ShownOrder = showing ? EncodeAnswerOrder(seat.Order) : -1;
  PutRecord(seat);
}

void TClassRoom::PutRecord(TSeat& seat) {
  // Into the run log, whose batch the verdict waits for; the record file is written from
  // there, behind the reply.
  seat.LastWrite = log_->Append(seat.FileName, RecordJson(seat.Record));
  if (recordObserver_) recordObserver_(seat.FileName, seat.Record);
}

bool TClassRoom::NeedsLeave(const TSeat* seat, int32_t test) const {
  return released_.count(test) > 0 && !(seat && seat->LeaveGiven);
}

void TClassRoom::CloseRun(TSeat& seat, const char* status, TSeatState state) {
  if (seat.Open) {
    WriteRecord(seat, status);
    byToken_.erase(TokenOf(seat));
  }
  seat.Open = false;
  seat.State = state;
}

TClassRoom::TSeat* TClassRoom::SeatOfToken(const std::string& token, TRefusal* refusal) {
  const auto found = byToken_.find(token);
  if (found == byToken_.end()) {
    const auto closed = closedByTeacher_.find(token);
    *refusal = closed == closedByTeacher_.end() ? TRefusal::UnknownToken : closed->second.second;
    return nullptr;
  }
  TSeat& seat = *found->second;
  const auto now = options_.Clock.Steady();
  if (!seat.Bucket.Take(now)) {
    *refusal = TRefusal::TooFast;
    return nullptr;
  }
  seat.Heard = now;
  *refusal = TRefusal::None;
  return &seat;
}

TClassRoom::TSeat* TClassRoom::SeatOfLeftRun(const std::string& token, TRefusal* refusal) {
  const auto found = leftFinished_.find(token);
  if (found == leftFinished_.end()) return nullptr;
  const auto seat = seats_.find(found->second);
  if (seat == seats_.end() || seat->second->Open || !seat->second->Run ||
      !seat->second->Run->Finished || TokenOf(*seat->second) != token) {
    leftFinished_.erase(found);
    return nullptr;
  }
  if (!seat->second->Bucket.Take(options_.Clock.Steady())) {
    *refusal = TRefusal::TooFast;
    return nullptr;
  }
  *refusal = TRefusal::None;
  return seat->second.get();
}

TClassRoom::TSeat* TClassRoom::NewSeat(const std::string& key, const std::string& pupil,
                                       const std::string& group, int32_t test,
                                       std::string_view host) {
  // Machines remembered for their share of seats; more can only be a flood of made-up
  // addresses, which the share of wrong codes has already slowed.
  if (newSeats_.size() >= kMaxSeatHosts && !newSeats_.count(std::string(host))) {
    newSeats_.erase(newSeats_.begin());
  }
  if (!newSeats_.try_emplace(std::string(host), kNewSeatsPerAddress, kNewSeatsBurst)
           .first->second.Take(options_.Clock.Steady())) {
    return nullptr;
  }
  auto made = std::make_unique<TSeat>();
  made->Id = nextSeat_++;
  made->Key = key;
  made->TestIndex = test;
  made->Record.Pupil = pupil;
  made->Record.Class = group;
  made->Record.Test = tests_[test].Title;
  made->Record.BankSha256 = tests_[test].BankSha256;
  made->Record.BankSize = tests_[test].BankSize;
  made->Record.User = kClassServerUser;
  TSeat* seat = made.get();
  seats_.emplace(key, std::move(made));
  return seat;
}

TRefusal TClassRoom::CheckJoin(const std::string& pupil, const std::string& group,
                               int32_t test) const {
  if (pupil.size() > kMaxPupilBytes || group.size() > kMaxClassBytes || !IsValidUtf8(pupil) ||
      !IsValidUtf8(group) || HasControl(pupil) || HasControl(group)) {
    return TRefusal::BadRequest;
  }
  if (pupil.empty()) return TRefusal::NoName;
  if (test < 0 || static_cast<size_t>(test) >= tests_.size() || tests_[test].Bank->empty()) {
    return TRefusal::UnknownTest;
  }
  return TRefusal::None;
}

TOutcome<TJoinReply> TClassRoom::Join(const TJoinRequest& request, std::string_view host) {
  TOutcome<TJoinReply> out;
  const std::string pupil = TidyName(request.Pupil);
  const std::string group = TidyName(request.Class);
  out.Refusal = CheckCode(request.Code, std::string(host));
  if (out.Ok()) out.Refusal = CheckJoin(pupil, group, request.Test);
  if (!out.Ok()) return out;

  const std::string key = SeatKey(pupil, group, request.Test);
  auto found = seats_.find(key);
  TSeat* seat = found == seats_.end() ? nullptr : found->second.get();
  // A finished run is over: joining its test again begins the next run.
  bool begun = false;
  if (!seat || !seat->Open || seat->Run->Finished) {
    if (!accepting_) {
      out.Refusal = TRefusal::NotAccepting;
      return out;
    }
    if (NeedsLeave(seat, request.Test)) {
      // The seat stays without a run, so that the teacher sees who asks and may let
      // them (LetStartAgain).
      out.Refusal = TRefusal::NeedsLeave;
    }
    if (!seat) {
      seat = NewSeat(key, pupil, group, request.Test, host);
      if (!seat) {
        out.Refusal = TRefusal::TooFast;
        return out;
      }
      if (!out.Ok()) seat->State = TSeatState::Left;
      SaveLesson();
    } else if (seat->Open && out.Ok()) {
      byToken_.erase(TokenOf(*seat));
    }
    if (!out.Ok()) return out;
    // The machine that begins a run is the run's, from its first record on.
    seat->Record.Host = std::string(host);
    BeginRun(*seat);
    begun = true;
  }
  // A run is driven from one machine, the one holding its secret: another is told to ask
  // the teacher, who may move the run there.
  if (!begun && !Drives(*seat, request.Secret, host)) {
    seat->MoveTo = std::string(host);
    out.Refusal = TRefusal::RunElsewhere;
    return out;
  }
  seat->Handover = false;
  seat->MoveTo.clear();
  seat->Heard = options_.Clock.Steady();
  if (seat->Record.Host != host) {
    // The machine came back from a new address: the record names it, and keeps it for a
    // restarted server, whose secret follows it.
    seat->Record.Host = std::string(host);
    WriteRecord(*seat, kStatusAnswering);
    out.WaitFor = seat->LastWrite;
  }
  out.Reply = Admit(*seat);
  return out;
}

TOutcome<TAnswerReply> TClassRoom::Answer(const TAnswerRequest& request) {
  TOutcome<TAnswerReply> out;
  TSeat* seat = SeatOfToken(request.Token, &out.Refusal);
  if (!seat) return out;
  TTestRun& run = *seat->Run;
  const int32_t given = static_cast<int32_t>(seat->Record.Answers.size());
  const bool again = request.Answered >= 0 && request.Answered < given;
  // While answers cannot be saved no answer is graded; one graded before, whose save
  // failed, gets its verdict once it is saved.
  if (log_ && log_->Failing() && (!again || seat->LastWrite > log_->Durable())) {
    out.Refusal = TRefusal::CannotSave;
    return out;
  }
  if (again) {
    // Sent again after a lost reply: the verdict it had, and the screen as it is.
    out.Reply.Right = seat->Record.Answers[request.Answered].Right;
    out.Reply.Screen = ScreenOf(*seat);
    out.WaitFor = seat->LastWrite;
    return out;
  }
  if (run.Finished || request.Answered != given || request.Slot < 0 ||
      request.Slot >= run.ShownSlots()) {
    out.Refusal = TRefusal::BadAnswer;
    return out;
  }
  const TServedTest& test = tests_[seat->TestIndex];
  const double seconds =
      std::chrono::duration<double>(options_.Clock.Steady() - seat->Shown).count();
  const bool right = run.ScoreAnswer(request.Slot);
  seat->Record.Answers.push_back(RunAnswer(run, request.Slot, test.Encoding, right, seconds));
  // The answer chosen as the seat's screen showed it, in the order it dealt.
  seat->Record.Answers.back().Chosen =
      DecodeText(run.CurrentQuestion()->Answer(AnswerInSlot(*seat, request.Slot)), test.Encoding);
  run.AdvanceRun();
  ShowNext(*seat);
  seat->LastAnswer = options_.Clock.Wall();
  if (run.Finished) {
    // The results stay on the pupil's screen; the token still answers for them.
    WriteRecord(*seat, kStatusFinished);
    seat->State = TSeatState::Finished;
  } else {
    WriteRecord(*seat, kStatusAnswering);
  }
  out.Reply.Right = seat->Record.Answers.back().Right;
  out.Reply.Screen = ScreenOf(*seat);
  out.WaitFor = seat->LastWrite;
  return out;
}

TOutcome<TClassScreen> TClassRoom::Screen(const TTokenRequest& request) {
  TOutcome<TClassScreen> out;
  if (TSeat* seat = SeatOfToken(request.Token, &out.Refusal)) {
    out.Reply = ScreenOf(*seat);
  }
  return out;
}

TOutcome<TJoinReply> TClassRoom::Restart(const TTokenRequest& request) {
  TOutcome<TJoinReply> out;
  TSeat* seat = SeatOfToken(request.Token, &out.Refusal);
  if (!seat && out.Refusal == TRefusal::RestartAllowed) {
    seat = closedByTeacher_[request.Token].first;
    if (!seat->Bucket.Take(options_.Clock.Steady())) {
      out.Refusal = TRefusal::TooFast;
      return out;
    }
    out.Refusal = TRefusal::None;
    if (seat->Open) {
      // The pupil has joined again meanwhile: that run is the new one.
      closedByTeacher_.erase(request.Token);
      out.Reply = Admit(*seat);
      return out;
    }
  }
  if (!seat) return out;
  if (!accepting_) {
    out.Refusal = TRefusal::NotAccepting;
    return out;
  }
  if (NeedsLeave(seat, seat->TestIndex)) {
    out.Refusal = TRefusal::NeedsLeave;
    return out;
  }
  closedByTeacher_.erase(request.Token);
  if (seat->Open) {
    if (!seat->Run->Finished) {
      WriteRecord(*seat, kStatusRestarted);
      KeepShownQuestion(*seat);
    }
    byToken_.erase(TokenOf(*seat));
  }
  BeginRun(*seat);
  out.Reply = Admit(*seat);
  return out;
}

TOutcome<bool> TClassRoom::Leave(const TTokenRequest& request) {
  TOutcome<bool> out;
  TSeat* seat = SeatOfToken(request.Token, &out.Refusal);
  if (!seat) return out;
  if (seat->Run->Finished) {
    byToken_.erase(TokenOf(*seat));
    leftFinished_[TokenOf(*seat)] = seat->Key;
    seat->Open = false;
  } else {
    CloseRun(*seat, kStatusExited, TSeatState::Left);
  }
  out.Reply = true;
  return out;
}

TOutcome<TMistakesReply> TClassRoom::Mistakes(const TTokenRequest& request) {
  TOutcome<TMistakesReply> out;
  TSeat* seat = SeatOfToken(request.Token, &out.Refusal);
  // The launcher asks after the runner has left the finished run.
  if (!seat && out.Refusal == TRefusal::UnknownToken) {
    seat = SeatOfLeftRun(request.Token, &out.Refusal);
  }
  if (!seat) return out;
  if (!seat->Run->Finished || !MistakesReleased(seat->TestIndex)) {
    out.Refusal = TRefusal::MistakesClosed;
    return out;
  }
  for (const TMistake& mistake : RunMistakes(seat->Record)) {
    out.Reply.Mistakes.push_back({mistake.Question, mistake.Chosen, mistake.CorrectAnswer});
  }
  if (seat->Record.MistakesShown != 1) {
    seat->Record.MistakesShown = 1;
    if (log_) PutRecord(*seat);
  }
  return out;
}

TOutcome<bool> TClassRoom::Alive(const TTokenRequest& request) {
  // Finding the seat is what marks it heard; a closed or unknown token is refused as any
  // request of it is.
  TOutcome<bool> out;
  out.Reply = SeatOfToken(request.Token, &out.Refusal) != nullptr;
  return out;
}

TControlResult TClassRoom::ReleaseMistakes(int32_t test, int* openRuns) {
  *openRuns = 0;
  if (test < 0 || static_cast<size_t>(test) >= tests_.size() || tests_[test].Bank->empty()) {
    return TControlResult::NoSuchTest;
  }
  for (const auto& [key, seat] : seats_) {
    if (seat->TestIndex == test && seat->Open && !seat->Run->Finished) ++*openRuns;
  }
  if (*openRuns > 0) return TControlResult::RunsOpen;
  released_.insert(test);
  SaveLesson();
  return TControlResult::Done;
}

TClassScreen TClassRoom::ScreenOf(const TSeat& seat) const {
  const TTestRun& run = *seat.Run;
  const TServedTest& test = tests_[seat.TestIndex];
  TClassScreen screen;
  screen.Answered = run.Answered;
  screen.RunLength = run.RunLength;
  screen.Correct = run.Correct;
  screen.Errors = run.Errors;
  screen.Finished = run.Finished != 0;
  screen.Percent = run.PercentCorrect();
  if (screen.Finished) {
    // The answer id of a finished run is the number of answers given, so a repeated
    // last answer is still recognised.
    screen.Answered = static_cast<int32_t>(seat.Record.Answers.size());
    return screen;
  }
  if (const TQuestion* question = run.CurrentQuestion()) {
    screen.Question = DecodeText(question->Text(), test.Encoding);
    for (int32_t slot = 0; slot < run.ShownSlots(); ++slot) {
      screen.Answers.push_back(
          DecodeText(question->Answer(AnswerInSlot(seat, slot)), test.Encoding));
    }
  }
  return screen;
}

TSeatView TClassRoom::ViewOf(const TSeat& seat) const {
  TSeatView view;
  view.Seat = seat.Id;
  view.Pupil = seat.Record.Pupil;
  view.Class = seat.Record.Class;
  view.Test = seat.Record.Test;
  view.RunLength = seat.Run ? seat.Run->RunLength : kRunLength;
  if (seat.Run) {
    view.Question = seat.Run->Finished ? seat.Run->RunLength : seat.Run->Answered + 1;
    view.Right = seat.Run->Correct;
    view.Wrong = seat.Run->Errors;
  }
  view.State = seat.State;
  if (seat.State == TSeatState::Answering && options_.Clock.Steady() - seat.Heard > kQuietAfter) {
    view.State = TSeatState::WaitingForNetwork;
  }
  view.LastAnswer = seat.LastAnswer;
  view.Restarts = seat.Restarts;
  view.Machine = seat.Record.Host;
  view.MoveTo = seat.MoveTo;
  return view;
}

std::vector<TSeatView> TClassRoom::Snapshot() const {
  std::vector<TSeatView> views;
  views.reserve(seats_.size());
  for (const auto& [key, seat] : seats_) views.push_back(ViewOf(*seat));
  std::sort(views.begin(), views.end(),
            [](const TSeatView& a, const TSeatView& b) { return a.Seat < b.Seat; });
  return views;
}

void TClassRoom::SetRecordObserver(TRecordObserver observer) {
  recordObserver_ = std::move(observer);
}

std::string_view ControlRefusal(TControlResult result) {
  switch (result) {
    case TControlResult::Done:
      return {};
    case TControlResult::LessonEnded:
      return "Урок уже закончен";
    case TControlResult::NoSuchSeat:
      return "Нет такого ученика";
    case TControlResult::NoSuchTest:
      return "Нет такого теста";
    case TControlResult::RunsOpen:
      return "Этот тест ещё решают: откройте ошибки, когда все закончат";
  }
  return {};
}

TControlResult TClassRoom::SetAccepting(bool accepting) {
  if (ended_) return TControlResult::LessonEnded;
  accepting_ = accepting;
  SaveLesson();
  return TControlResult::Done;
}

void TClassRoom::EndSession() {
  accepting_ = false;
  ended_ = true;
  for (auto& [key, seat] : seats_) {
    if (!seat->Open || seat->Run->Finished) continue;
    closedByTeacher_[TokenOf(*seat)] = {seat.get(), TRefusal::LessonEnded};
    CloseRun(*seat, kStatusExited, TSeatState::Ended);
  }
  SaveLesson();
}

bool TClassRoom::LetStartAgain(int64_t id) {
  for (auto& [key, seat] : seats_) {
    if (seat->Id != id) continue;
    seat->LeaveGiven = true;
    seat->LeaveRun = seat->FileName;
    if (seat->Open) closedByTeacher_[TokenOf(*seat)] = {seat.get(), TRefusal::RestartAllowed};
    if (seat->Open && !seat->Run->Finished) {
      KeepShownQuestion(*seat);
      CloseRun(*seat, kStatusRestarted, TSeatState::Restarted);
    } else {
      if (seat->Open) byToken_.erase(TokenOf(*seat));
      seat->Open = false;
      seat->State = TSeatState::Restarted;
    }
    SaveLesson();
    return true;
  }
  return false;
}

TRefusal TClassRoom::CheckCode(const std::string& code, const std::string& host) {
  const auto now = options_.Clock.Steady();
  if (!codeGuard_.MayTry(host, now)) return TRefusal::TooManyCodes;
  if (code.empty() || code != options_.Code) {
    codeGuard_.Wrong(host, now);
    return TRefusal::WrongCode;
  }
  codeGuard_.Right(host);
  return TRefusal::None;
}

TRefusal TClassRoom::CheckMachine(const std::string& token, const std::string& host) const {
  const auto found = byToken_.find(token);
  if (found == byToken_.end()) return TRefusal::None;
  const std::string& machine = found->second->Record.Host;
  return machine.empty() || machine == host ? TRefusal::None : TRefusal::RunMoved;
}

bool TClassRoom::MoveSeat(int64_t id) {
  for (auto& [key, seat] : seats_) {
    if (seat->Id != id) continue;
    if (seat->MoveTo.empty() || !seat->Open) return false;
    // The old machine's secret and token act no more; the new one is given the run at its
    // next join, and its address is kept with the run for a restarted server.
    seat->Record.Host = std::exchange(seat->MoveTo, {});
    seat->Handover = true;
    if (!seat->Run->Finished) WriteRecord(*seat, kStatusAnswering);
    return true;
  }
  return false;
}

bool TClassRoom::RemoveSeat(int64_t id) {
  for (auto at = seats_.begin(); at != seats_.end(); ++at) {
    TSeat& seat = *at->second;
    if (seat.Id != id) continue;
    if (seat.Open && !seat.Run->Finished) {
      CloseRun(seat, kStatusExited, TSeatState::Left);
    } else if (seat.Open) {
      byToken_.erase(TokenOf(seat));
    }
    leftFinished_.erase(TokenOf(seat));
    // A token the teacher closed must not lead to the seat once it is gone.
    std::erase_if(closedByTeacher_,
                  [&seat](const auto& closed) { return closed.second.first == &seat; });
    seats_.erase(at);
    SaveLesson();
    return true;
  }
  return false;
}

int TClassRoom::ResumeFromJournal() {
  if (options_.JournalDirectory.empty()) return 0;
  // A server killed while writing a record leaves its temporary file, which would stop
  // every later write of the record: the run's newest record goes into place first.
  RecoverLeftoverRecords(
      options_.JournalDirectory,
      {.Host = options_.Host, .Now = options_.Clock.Wall(), .RewrittenBy = kClassServerUser});
  TLesson kept;
  std::string why;
  const TLessonRead read = ReadLessonFile(options_.JournalDirectory, &kept, &why);
  const std::string path = (options_.JournalDirectory / kLessonFileName).string();
  if (read == TLessonRead::Damaged) {
    std::fprintf(stderr,
                 "quizclass: файл урока %s не прочитан (%s): начинается новый урок. Записи "
                 "журнала не изменены.\n",
                 path.c_str(), why.c_str());
  } else if (read == TLessonRead::Read && !kept.Ended && kept.Kit != lesson_.Kit) {
    std::fprintf(stderr,
                 "quizclass: незаконченный урок (%s) был начат с другим каталогом тестов: "
                 "начинается новый урок. Записи журнала не изменены.\n",
                 path.c_str());
  }
  int resumed = 0;
  if (read == TLessonRead::Read && !kept.Ended && kept.Kit == lesson_.Kit) {
    resumed = TakeUpLesson(kept);
  } else if (read != TLessonRead::Read) {
    // No lesson kept (a server before lessons were kept, or a damaged file): the runs
    // the journal holds as in progress go on in the new lesson. After an ended lesson
    // there are none.
    ReadRecords(
        options_.JournalDirectory, true,
        [&](TJournalRecord& record, const TRecordFile& file) {
          if (ResumeRun(std::move(record), file.Path.filename().string())) ++resumed;
        },
        [](const std::filesystem::path&, const std::string&) {}, kMaxSessionRecordBytes);
  }
  SaveLesson();
  return resumed;
}

bool TClassRoom::ResumeRun(TJournalRecord record, const std::string& fileName) {
  if (record.Status != kStatusAnswering) return false;
  const int32_t index = TestNamed(record.Test);
  if (index < 0) return false;
  const std::string key = SeatKey(record.Pupil, record.Class, index);
  auto& slot = seats_[key];
  const bool added = !slot;
  if (added) {
    slot = std::make_unique<TSeat>();
    slot->Id = nextSeat_++;
  } else if (slot->Open) {
    byToken_.erase(TokenOf(*slot));
    std::erase_if(lessonRecords_, [&](const auto& run) { return run.first == slot->FileName; });
  }
  TSeat& seat = *slot;
  seat.Key = key;
  seat.TestIndex = index;
  RunFromRecord(seat, std::move(record), fileName);
  seat.Open = true;
  seat.State = seat.Run->Finished ? TSeatState::Finished : TSeatState::Answering;
  byToken_[TokenOf(seat)] = &seat;
  // The run is the new lesson's from its next record on; its record stays as it is
  // until then.
  seat.Record.Lesson = lesson_.Id;
  seat.Record.LessonRun = ++lessonRuns_;
  lessonRecords_.emplace_back(seat.FileName, seat.Record);
  return added;
}

void TClassRoom::RunFromRecord(TSeat& seat, TJournalRecord record, const std::string& fileName) {
  const TServedTest& test = tests_[seat.TestIndex];
  seat.FileName = fileName;
  seat.Run = std::make_unique<TTestRun>(test.Bank, random_);
  TTestRun& run = *seat.Run;
  for (const TJournalAnswer& answer : record.Answers) (answer.Right ? run.Correct : run.Errors)++;
  run.Answered = std::min<int32_t>(static_cast<int32_t>(record.Answers.size()), run.RunLength - 1);
  if (static_cast<int32_t>(record.Answers.size()) >= run.RunLength ||
      record.Status == kStatusFinished) {
    run.Finished = 1;
  }
  // The question that was on screen, as it was, when the record tells it of this very
  // bank; else (a record of an older server, or a bank changed since) a new one.
  const bool sameBank = record.BankSha256 == test.BankSha256;
  const int32_t shown = record.ShownQuestion;
  const int32_t correctSlot = record.ShownSlot;
  const int32_t shownOrder = record.ShownOrder;
  // The record was last written at the last answer.
  std::int64_t seconds = 0;
  const bool answered = !record.Answers.empty() && IsoSeconds(record.Finished, &seconds);
  seat.LastAnswer = answered ? std::chrono::system_clock::time_point(std::chrono::seconds(seconds))
                             : std::chrono::system_clock::time_point{};
  seat.Record = std::move(record);
  seat.Heard = options_.Clock.Steady();
  if (run.Finished) return;
  if (sameBank && shown >= 0 && shown < static_cast<int32_t>(run.Bank->size())) {
    run.Current = shown;
    std::vector<int32_t> order = DecodeAnswerOrder(shownOrder, run.ShownSlots());
    if (order.empty() && correctSlot >= 0 && correctSlot < run.ShownSlots()) {
      // A record of a server that only swapped the right answer into its slot.
      run.CorrectSlot = correctSlot;
      for (int32_t slot = 0; slot < run.ShownSlots(); ++slot) {
        order.push_back(run.AnswerInSlot(slot));
      }
    }
    if (!order.empty()) {
      ShowInOrder(seat, std::move(order));
      seat.Shown = options_.Clock.Steady();
      return;
    }
  }
  ShowNext(seat);
}

int TClassRoom::TakeUpLesson(const TLesson& kept) {
  lesson_.Id = kept.Id;
  lesson_.Started = kept.Started;
  lesson_.Key = kept.Key;
  lessonResumed_ = true;
  accepting_ = kept.Accepting;
  nextSeat_ = kept.NextSeat;
  for (const std::string& title : kept.Released) {
    if (const int32_t test = TestNamed(title); test >= 0) released_.insert(test);
  }
  const std::map<std::string, const TLessonSeat*> keptSeats = TakeUpSeats(kept);
  std::vector<std::pair<std::string, TJournalRecord>> runs = LessonRunsInJournal();
  std::map<TSeat*, size_t> latest;
  for (size_t k = 0; k < runs.size(); ++k) {
    const TJournalRecord& record = runs[k].second;
    lessonRuns_ = std::max(lessonRuns_, record.LessonRun);
    const int32_t test = TestNamed(record.Test);
    const auto seat = seats_.find(SeatKey(record.Pupil, record.Class, test));
    if (test < 0 || seat == seats_.end()) continue;  // a seat the teacher took away
    if (record.Status == kStatusRestarted) ++seat->second->Restarts;
    latest[seat->second.get()] = k;
  }
  int resumed = 0;
  for (const auto& [key, keptSeat] : keptSeats) {
    TSeat& seat = *seats_.at(key);
    const auto run = latest.find(&seat);
    if (run != latest.end()) {
      if (TakeUpRun(seat, runs[run->second].second, runs[run->second].first, *keptSeat)) {
        ++resumed;
      }
    } else if (keptSeat->Leave && keptSeat->LeaveRun.empty()) {
      seat.LeaveGiven = true;
      seat.State = TSeatState::Restarted;
    }
  }
  lessonRecords_ = std::move(runs);
  return resumed;
}

std::map<std::string, const TLessonSeat*> TClassRoom::TakeUpSeats(const TLesson& kept) {
  std::map<std::string, const TLessonSeat*> keptSeats;
  for (const TLessonSeat& keptSeat : kept.Seats) {
    const int32_t test = TestNamed(keptSeat.Test);
    if (test < 0) continue;  // the test is no longer offered
    const std::string key = SeatKey(keptSeat.Pupil, keptSeat.Class, test);
    if (seats_.count(key)) continue;
    auto seat = std::make_unique<TSeat>();
    seat->Id = keptSeat.Id;
    seat->Key = key;
    seat->TestIndex = test;
    seat->Record.Pupil = keptSeat.Pupil;
    seat->Record.Class = keptSeat.Class;
    seat->Record.Test = tests_[test].Title;
    seat->Record.User = kClassServerUser;
    seat->State = TSeatState::Left;
    seat->Heard = options_.Clock.Steady();
    keptSeats[key] = &keptSeat;
    seats_.emplace(key, std::move(seat));
  }
  return keptSeats;
}

std::vector<std::pair<std::string, TJournalRecord>> TClassRoom::LessonRunsInJournal() const {
  std::vector<std::pair<std::string, TJournalRecord>> runs;
  ReadRecords(
      options_.JournalDirectory, true,
      [&](TJournalRecord& record, const TRecordFile& file) {
        if (record.Lesson == lesson_.Id) {
          runs.emplace_back(file.Path.filename().string(), std::move(record));
        }
      },
      [](const std::filesystem::path&, const std::string&) {}, kMaxSessionRecordBytes);
  std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    return a.second.LessonRun < b.second.LessonRun;
  });
  return runs;
}

bool TClassRoom::TakeUpRun(TSeat& seat, const TJournalRecord& record, const std::string& fileName,
                           const TLessonSeat& kept) {
  RunFromRecord(seat, record, fileName);
  const TTestRun& run = *seat.Run;
  const bool letAgain = kept.Leave && kept.LeaveRun == fileName;
  if (letAgain || record.Status == kStatusRestarted) {
    // The teacher let the pupil begin again, who has not come back yet: the pupil's
    // token is told so, and the next run shows the question this one left.
    seat.LeaveGiven = true;
    seat.LeaveRun = fileName;
    seat.State = TSeatState::Restarted;
    if (letAgain && kept.PendingQuestion >= 0 &&
        kept.PendingQuestion < static_cast<int32_t>(run.Bank->size())) {
      seat.PendingQuestion = kept.PendingQuestion;
      const int32_t slots = std::min((*run.Bank)[kept.PendingQuestion].AnswerCount(), kSlotCount);
      seat.PendingOrder = DecodeAnswerOrder(kept.PendingOrder, slots);
    }
    // A restart whose record the server had no time to write is recorded now.
    if (seat.Record.Status == kStatusAnswering) WriteRecord(seat, kStatusRestarted);
    closedByTeacher_[TokenOf(seat)] = {&seat, TRefusal::RestartAllowed};
    return false;
  }
  if (record.Status == kStatusExited) {
    seat.State = TSeatState::Left;
    return false;
  }
  // A finished run's token still answers for its results and mistakes.
  seat.Open = true;
  seat.State = run.Finished ? TSeatState::Finished : TSeatState::Answering;
  byToken_[TokenOf(seat)] = &seat;
  return !run.Finished;
}

int32_t TClassRoom::TestNamed(const std::string& title) const {
  for (size_t k = 0; k < tests_.size(); ++k) {
    if (tests_[k].Title == title && !tests_[k].Bank->empty()) return static_cast<int32_t>(k);
  }
  return -1;
}

void TClassRoom::ForEachLessonRecord(const TRecordObserver& take) const {
  for (const auto& [name, record] : lessonRecords_) take(name, record);
}

TLesson TClassRoom::LessonNow() const {
  TLesson lesson = lesson_;
  lesson.Accepting = accepting_;
  lesson.Ended = ended_;
  lesson.NextSeat = nextSeat_;
  for (const int32_t test : released_) lesson.Released.push_back(tests_[test].Title);
  std::vector<const TSeat*> seats;
  for (const auto& [key, seat] : seats_) seats.push_back(seat.get());
  std::sort(seats.begin(), seats.end(),
            [](const TSeat* a, const TSeat* b) { return a->Id < b->Id; });
  for (const TSeat* at : seats) {
    const TSeat& seat = *at;
    TLessonSeat kept;
    kept.Id = seat.Id;
    kept.Pupil = seat.Record.Pupil;
    kept.Class = seat.Record.Class;
    kept.Test = tests_[seat.TestIndex].Title;
    if (seat.LeaveGiven) {
      kept.Leave = true;
      kept.LeaveRun = seat.LeaveRun;
      kept.PendingQuestion = seat.PendingQuestion;
      kept.PendingOrder = seat.PendingQuestion >= 0 ? EncodeAnswerOrder(seat.PendingOrder) : -1;
    }
    lesson.Seats.push_back(std::move(kept));
  }
  return lesson;
}

void TClassRoom::SaveLesson() {
  if (options_.JournalDirectory.empty() || !journalError_.empty()) return;
  const TLesson lesson = LessonNow();
  std::string text = LessonText(lesson);
  if (text == savedLesson_) return;
  std::string error;
  if (!WriteLessonFile(options_.JournalDirectory, lesson, &error)) {
    if (!lessonTrouble_) {
      std::fprintf(stderr,
                   "quizclass: урок не сохранён (%s): ответы записываются, но после "
                   "перезапуска сервера номера мест и состояние урока могут начаться заново.\n",
                   error.c_str());
    }
    lessonTrouble_ = true;
    return;
  }
  if (lessonTrouble_) std::fprintf(stderr, "quizclass: урок снова сохраняется.\n");
  lessonTrouble_ = false;
  savedLesson_ = std::move(text);
}
