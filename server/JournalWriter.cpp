// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/JournalWriter.h"

#include "kit/journal/JournalFile.h"

// Put keeps the latest bytes of each waiting name in pending_ and the name itself once in order_;
// Run, on thread_, takes names from the front and writes them. mutex_ guards the shared state but
// is let go during the disk write, so writing_ marks a record that has left the queue and is not
// finished. Flush waits until both are clear.
TJournalWriter::TJournalWriter(std::filesystem::path directory, TFailure failure)
    : directory_(std::move(directory)), failure_(std::move(failure)), thread_([this] { Run(); }) {}

TJournalWriter::~TJournalWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TJournalWriter::Put(const std::string& name, std::string bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [at, added] = pending_.insert_or_assign(name, std::move(bytes));
    if (added) {
      order_.push_back(name);
    } else {
      ++coalesced_;
    }
  }
  wake_.notify_one();
}

void TJournalWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return order_.empty() && !writing_; });
}

int64_t TJournalWriter::Coalesced() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return coalesced_;
}

void TJournalWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !order_.empty() || stopping_; });
    // Stopping counts only once the queue is empty, so the destructor's join waits for every
    // queued record.
    if (order_.empty()) return;
    const std::string name = std::move(order_.front());
    order_.pop_front();
    const auto found = pending_.find(name);
    const std::string bytes = std::move(found->second);
    // Erased before writing, so a Put of the same name meanwhile queues it anew.
    pending_.erase(found);
    writing_ = true;
    lock.unlock();
    std::string error;
    if (!WriteRecordFile(directory_, name, bytes, &error) && failure_) failure_(name, error);
    lock.lock();
    writing_ = false;
    if (order_.empty()) idle_.notify_all();
  }
}
