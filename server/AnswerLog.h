// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The class server's write-ahead log of runs, kept as kAnswerLogName in the journal
// directory. A graded answer's record is appended here, and its verdict may go to the
// pupil only once the log is synced past it; the runs' record files are written from the
// log afterwards, behind the replies. Appends are synced in batches (group commit): one
// thread writes whatever has come since its last sync and syncs once for all of it, so a
// busy class pays one sync for many answers.
//
// File format, a series of frames, each
//   frame   := length:u32le checksum:u32le payload    (checksum: the first four bytes
//                                                      of the payload's SHA-256)
//   payload := name NUL bytes                         (a run's record file name, and the
//                                                      record's whole bytes)
// A later frame of a name replaces an earlier one. A frame cut short or failing its
// checksum (a write a power cut interrupted) ends the log: what follows is dropped.
//
// When the log cannot be written (disk full, directory gone, read-only), the log says so
// once, keeps every record in memory and tries again every kRetryMilliseconds by
// writing all runs' latest records afresh; once that works it says so, and everything
// appended meanwhile is durable. Owns its file and its thread; not the directory.
class TAnswerLog {
 public:
  // Told on the writing thread: the sequence number every append up to which is now on
  // the disk.
  using TDurable = std::function<void(uint64_t durable)>;
  // Told on the writing thread when writing fails (the reason, Russian and the
  // system's) and when it works again (empty).
  using TTrouble = std::function<void(const std::string& error)>;
  // Told on the writing thread each record once it is durable, for its record file.
  using TRecord = std::function<void(const std::string& name, const std::string& bytes)>;

  static constexpr char kAnswerLogName[] = ".quizclass-runs.log";
  static constexpr int kRetryMilliseconds = 1000;

  TAnswerLog() = default;
  // Syncs what was appended (unless the log is failing), then stops.
  ~TAnswerLog();
  TAnswerLog(const TAnswerLog&) = delete;
  TAnswerLog& operator=(const TAnswerLog&) = delete;

  // Opens the directory's log, made if missing, for this process alone, and reads back
  // the latest bytes of each run it holds into replayed. False with the reason when it
  // cannot be opened or another server holds it.
  bool Open(const std::filesystem::path& directory, std::map<std::string, std::string>* replayed,
            std::string* error);
  // Empties the log once the replayed runs are safe elsewhere (their record files
  // written and synced), and starts the writing thread.
  bool Start(TDurable durable, TTrouble trouble, TRecord record, std::string* error);

  // Appends a run's newest record; its sequence number, which Durable() passes once it is
  // on the disk.
  uint64_t Append(const std::string& name, std::string bytes);
  uint64_t Durable() const;
  bool Failing() const;
  // Returns once everything appended so far is durable, or the log is failing.
  void Flush();

  // One frame's bytes and the frames read back from bytes (exposed for tests).
  static std::string Frame(const std::string& name, const std::string& bytes);
  // Reads frames until the first broken one; how many bytes they took.
  static size_t ReadFrames(const std::string& log, std::map<std::string, std::string>* latest);

 private:
  void Run();
  bool WriteBatch(const std::vector<std::pair<std::string, std::string>>& batch,
                  std::string* error);
  bool Rewrite(std::string* error);

  std::filesystem::path directory_;
  int fd_ = -1;
  TDurable durable_;
  TTrouble trouble_;
  TRecord record_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::pair<std::string, std::string>> queue_;  // appended, not yet written
  std::map<std::string, std::string> latest_;               // every run's newest record
  uint64_t appended_ = 0;
  uint64_t durableSeq_ = 0;
  bool failing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
