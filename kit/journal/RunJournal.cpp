// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/RunJournal.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "kit/journal/JournalDirectory.h"
#include "kit/journal/JournalFile.h"
#include "kit/journal/JournalLeftovers.h"
#include "kit/journal/RunRecord.h"
#include "kit/journal/Sha256.h"

namespace {

constexpr char kCannotWrite[] = "quizrun: не удалось записать результат в журнал: %s\n";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? DecodeText(value, TTextEncoding::Utf8) : std::string();
}

std::string UserName() {
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) return entry->pw_name;
  return Environment("USER");
}

// One line on standard error for the first failure of the process, none after it.
void SayCannotWrite(const std::string& reason) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, kCannotWrite, reason.c_str());
}

uint32_t RandomTag() {
  try {
    // Not kept in a static: a record may be written from the exit handlers, after
    // statics made later than those handlers are gone.
    std::random_device device;
    return device();
  } catch (const std::exception&) {
    // No random source: the clock's low bits still tell two machines apart.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

}  // namespace

TRunJournal::TRunJournal(const std::filesystem::path& kitDirectory)
    : directory_(FindJournalDirectory(kitDirectory, std::getenv(kResultsVariable))) {
  if (!On()) return;
  // Records of runners of this machine killed before they were renamed into place.
  RecoverLeftoverRecords(
      directory_,
      {.Host = ThisHostName(), .Now = std::chrono::system_clock::now(), .RemoveCutShort = true});
  ReadEnvironment();
}

TRunJournal TRunJournal::Into(std::filesystem::path journalDirectory) {
  TRunJournal journal;
  journal.directory_ = std::move(journalDirectory);
  if (journal.On()) journal.ReadEnvironment();
  return journal;
}

void TRunJournal::ReadEnvironment() {
  record_.Pupil = Environment(kPupilVariable);
  record_.Class = Environment(kClassVariable);
  record_.Test = Environment(kTestVariable);
  record_.User = UserName();
  record_.Host = ThisHostName();
  Begin();
}

void TRunJournal::Begin() {
  record_.Started = IsoLocalTime(std::chrono::system_clock::now());
  record_.Answers.clear();
  shown_ = std::chrono::steady_clock::now();
}

void TRunJournal::SetBank(std::string_view bankBytes, TTextEncoding encoding) {
  if (!On()) return;
  record_.BankSize = static_cast<int64_t>(bankBytes.size());
  record_.BankSha256 = Sha256Hex(bankBytes);
  encoding_ = encoding;
}

void TRunJournal::Answer(const TTestRun& run, int32_t slot, bool right) {
  const TQuestion* question = run.CurrentQuestion();
  if (!On() || !question) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - shown_).count();
  record_.Answers.push_back(RunAnswer(run, slot, encoding_, right, seconds));
}

void TRunJournal::Advanced(const TTestRun& run) {
  if (!On()) return;
  // The next question is on screen from now (the verdict's second is over).
  shown_ = std::chrono::steady_clock::now();
  if (run.Finished) Write(run, kStatusFinished);
}

void TRunJournal::Restarting(const TTestRun& run) {
  if (!On()) return;
  if (!run.Finished) Write(run, kStatusRestarted);
  Begin();
}

void TRunJournal::Ending(const TTestRun& run) {
  if (!On() || run.Finished) return;
  Write(run, kStatusExited);
  record_.Answers.clear();
}

void TRunJournal::Write(const TTestRun& run, const char* status) {
  // A run without an answer leaves no record, and a run is written only once.
  if (record_.Answers.empty()) return;
  CloseRunRecord(run, status, std::chrono::system_clock::now(), &record_);
  const std::string name = RecordFileName(std::chrono::system_clock::now(), record_.Host, getpid(),
                                          ++serial_, RandomTag());
  std::string error;
  if (!WriteRecordFile(directory_, name, RecordJson(record_), &error)) SayCannotWrite(error);
  record_.Answers.clear();
}
