// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// The class server's journal records, written behind its back: the server hands each
// record over and goes on serving, and one thread of its own writes the records in the
// order they came (each through a temporary file, synced and renamed into place, so a
// reader sees a whole record or the one before). A record handed over again before its
// last version was written replaces that version: a busy disk writes a run's latest
// record once rather than every version in turn. Owns the thread; not the directory.
// Why a thread: a record costs the disk about 8 ms (sync and rename), and written on
// the server's only thread it held up every reply behind it; a class of 30 answering
// every 2 s waited up to 127 ms for a verdict (p99), 300 pupils up to 2.7 s, against
// 6.5 ms and 12 ms with the writer apart.
class TJournalWriter {
 public:
  // Told (on the writing thread) of a record that could not be written, with the reason.
  using TFailure = std::function<void(const std::string& name, const std::string& error)>;

  TJournalWriter(std::filesystem::path directory, TFailure failure);
  // Writes every record handed over, then stops.
  ~TJournalWriter();
  TJournalWriter(const TJournalWriter&) = delete;
  TJournalWriter& operator=(const TJournalWriter&) = delete;

  // Hands over the record file's whole new bytes.
  void Put(const std::string& name, std::string bytes);
  // Returns once every record handed over so far is written (or has failed).
  void Flush();
  // Versions handed over that were replaced before being written, since the start.
  int64_t Coalesced() const;

 private:
  void Run();

  const std::filesystem::path directory_;
  const TFailure failure_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::string> order_;               // names waiting, first handed over first
  std::map<std::string, std::string> pending_;  // their latest bytes
  bool writing_ = false;
  bool stopping_ = false;
  int64_t coalesced_ = 0;
  std::thread thread_;
};
