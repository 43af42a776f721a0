// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "kit/bank/TestRun.h"
#include "kit/journal/JournalRecord.h"
#include "platform/TextEncoding.h"

// What the launcher tells the runner about the pupil, through the environment.
constexpr char kPupilVariable[] = "QUIZKIT_PUPIL";
constexpr char kClassVariable[] = "QUIZKIT_CLASS";
constexpr char kTestVariable[] = "QUIZKIT_TEST";

// The results journal of one runner: collects the answers of the test run on screen
// and writes one record per run into the journal directory when the run finishes, is
// restarted or the runner ends, if at least one answer was given. Off (every call does
// nothing) unless the kit switches it on. Reads the run; never changes it. A record
// that cannot be written is lost, never retried, and said once per process on standard
// error; the test goes on as before.
class TRunJournal {
 public:
  // Finds the journal directory of the kit and the pupil in the environment.
  explicit TRunJournal(const std::filesystem::path& kitDirectory);
  // A journal into this directory (empty: off), with the environment read as above.
  static TRunJournal Into(std::filesystem::path journalDirectory);

  bool On() const { return !directory_.empty(); }
  const std::filesystem::path& Directory() const { return directory_; }

  // The bank as read: its size and SHA-256, and the encoding of its texts.
  void SetBank(std::string_view bankBytes, TTextEncoding encoding);
  // An answer just scored in this slot of the current question, before the run advances.
  void Answer(const TTestRun& run, int32_t slot, bool right);
  // After the run advanced: writes the finished run after its last answer.
  void Advanced(const TTestRun& run);
  // Before a restart: writes the run so far, then begins the next.
  void Restarting(const TTestRun& run);
  // The runner ends: writes the run so far.
  void Ending(const TTestRun& run);

 private:
  TRunJournal() = default;
  void ReadEnvironment();
  void Begin();
  void Write(const TTestRun& run, const char* status);

  std::filesystem::path directory_;
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
  TJournalRecord record_;
  std::chrono::steady_clock::time_point shown_;
  int serial_ = 0;
};
