// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/AnswerLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "kit/journal/Sha256.h"
#include "platform/ReplaceFile.h"
#include "platform/RetryingIo.h"

namespace {

// Keeps an append-only log of named records, so that answers survive a crash. Open locks the file
// and replays its whole frames, Start empties it and launches the writer thread, and Append then
// queues records that the thread writes and syncs in batches. The queue, the newest record of each
// name and the sequence numbers are shared under one mutex, which is released during disk work and
// callbacks. After a failed write the thread stops appending and rewrites the whole log from the
// newest records until that succeeds.
constexpr char kTemporarySuffix[] = ".tmp";
// A frame larger than this is not one the server wrote: a record holds at most a run.
constexpr uint32_t kMaxFrameBytes = 4 << 20;

// Low byte first whatever the machine's own order: 300 (0x12c) becomes 2c 01 00 00.
void PutU32(std::string* out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((value >> (8 * k)) & 0xff));
}

uint32_t GetU32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int k = 0; k < 4; ++k)
    value |= uint32_t{static_cast<unsigned char>(bytes[at + k])} << (8 * k);
  return value;
}

// The first four bytes of the SHA-256 digest, enough to tell a torn or damaged frame from a whole
// one.
uint32_t Checksum(std::string_view payload) {
  TSha256 sha;
  sha.Update(payload);
  const std::array<uint8_t, 32> digest = sha.Finish();
  return uint32_t{digest[0]} | uint32_t{digest[1]} << 8 | uint32_t{digest[2]} << 16 |
         uint32_t{digest[3]} << 24;
}

// Reads errno, so it must run before any other call that could change it, such as a close.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// Layout: payload length, checksum, then name, a zero byte and the record. Name "ab" with record
// "xyz" gives a payload of 6 and a frame of 14 bytes. The name must hold no zero byte, as the
// first one ends it on reading; the record may.
std::string TAnswerLog::Frame(const std::string& name, const std::string& bytes) {
  std::string payload = name;
  payload.push_back('\0');
  payload += bytes;
  std::string frame;
  PutU32(&frame, static_cast<uint32_t>(payload.size()));
  PutU32(&frame, Checksum(payload));
  return frame + payload;
}

size_t TAnswerLog::ReadFrames(const std::string& log, std::map<std::string, std::string>* latest) {
  size_t at = 0;
  // at never passes the size, so the unsigned subtraction cannot wrap. The first short, oversized
  // or damaged frame ends the reading, since nothing after it can be located reliably; a later
  // frame of the same name replaces the earlier.
  while (log.size() - at >= 8) {
    const uint32_t length = GetU32(log, at);
    if (length > kMaxFrameBytes || log.size() - at - 8 < length) break;
    const std::string_view payload(log.data() + at + 8, length);
    if (Checksum(payload) != GetU32(log, at + 4)) break;
    const size_t nul = payload.find('\0');
    if (nul == std::string_view::npos || nul == 0) break;
    (*latest)[std::string(payload.substr(0, nul))] = std::string(payload.substr(nul + 1));
    at += 8 + length;
  }
  return at;
}

TAnswerLog::~TAnswerLog() {
  // The thread writes what is still queued before it leaves, so the file is closed only after the
  // join.
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  if (fd_ >= 0) ::close(fd_);
}

bool TAnswerLog::Open(const std::filesystem::path& directory,
                      std::map<std::string, std::string>* replayed, std::string* error) {
  directory_ = directory;
  const std::filesystem::path path = directory / kAnswerLogName;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    *error = SystemError(path.string());
    return false;
  }
  // The lock lasts as long as the descriptor stays open; a second server fails here at once
  // instead of waiting.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    *error = path.string() + ": журнал уже ведёт другой сервер класса";
    return false;
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    *error = path.string() + ": не обычный файл";
    return false;
  }
  std::string bytes(static_cast<size_t>(status.st_size), '\0');
  size_t read = 0;
  while (read < bytes.size()) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + read, bytes.size() - read, static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read += static_cast<size_t>(n);
  }
  // Cut to what was really read, so that a file that shrank meanwhile leaves no zero padding to
  // parse.
  bytes.resize(read);
  ReadFrames(bytes, replayed);
  return true;
}

bool TAnswerLog::Start(TDurable durable, TTrouble trouble, TRecord record, std::string* error) {
  // The replayed frames are gone after this: the caller must have stored what it needs from them
  // first.
  if (::ftruncate(fd_, 0) != 0 || ::fsync(fd_) != 0) {
    *error = SystemError((directory_ / kAnswerLogName).string());
    return false;
  }
  durable_ = std::move(durable);
  trouble_ = std::move(trouble);
  record_ = std::move(record);
  thread_ = std::thread([this] { Run(); });
  return true;
}

uint64_t TAnswerLog::Append(const std::string& name, std::string bytes) {
  uint64_t sequence;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both changes and the number are made under one lock, so a sequence number covers exactly the
    // records in latest_ and the queue at that moment.
    latest_[name] = bytes;
    queue_.emplace_back(name, std::move(bytes));
    sequence = ++appended_;
  }
  wake_.notify_one();
  return sequence;
}

uint64_t TAnswerLog::Durable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return durableSeq_;
}

bool TAnswerLog::Failing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failing_;
}

void TAnswerLog::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return;
  // Also returns when writing fails, so a return alone does not prove that the records are on
  // disk.
  idle_.wait(lock, [this] { return durableSeq_ == appended_ || failing_; });
}

bool TAnswerLog::WriteBatch(const std::vector<std::pair<std::string, std::string>>& batch,
                            std::string* error) {
  std::string bytes;
  for (const auto& [name, record] : batch) bytes += Frame(name, record);
  // One sync serves the whole batch, however many answers it holds.
  if (!WriteAll(fd_, bytes) || ::fdatasync(fd_) != 0) {
    *error = SystemError((directory_ / kAnswerLogName).string());
    return false;
  }
  // A log whose directory was removed takes writes and syncs them to nowhere.
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || status.st_nlink == 0) {
    *error = (directory_ / kAnswerLogName).string() + ": файл журнала удалён";
    return false;
  }
  return true;
}

bool TAnswerLog::Rewrite(std::string* error) {
  std::map<std::string, std::string> runs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    runs = latest_;
  }
  std::error_code made;
  std::filesystem::create_directories(directory_, made);
  const std::filesystem::path path = directory_ / kAnswerLogName;
  const std::filesystem::path temporary = path.string() + kTemporarySuffix;
  const int fd = ::open(temporary.c_str(),
                        O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = SystemError(temporary.string());
    return false;
  }
  std::string bytes;
  for (const auto& [name, record] : runs) bytes += Frame(name, record);
  // Synced before the rename, so the log's name never leads to a half-written file, and locked
  // before it, so no other server can take the new file first. The directory sync makes the rename
  // itself last.
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::rename(temporary.c_str(), path.c_str()) != 0 || !SyncDirectory(directory_)) {
    *error = SystemError(temporary.string());
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  ::close(fd_);
  fd_ = fd;
  return true;
}

bool TAnswerLog::Recover(std::unique_lock<std::mutex>& lock) {
  // The wait releases the mutex, so Append goes on meanwhile, and stopping cuts it short.
  wake_.wait_for(lock, std::chrono::milliseconds(kRetryMilliseconds), [this] { return stopping_; });
  // Everything appended up to here is in latest_, which the rewrite writes whole.
  const uint64_t upTo = appended_;
  // Records appended during the rewrite queue up again and may end up in the file twice, which is
  // harmless as the last frame of a name wins.
  queue_.clear();
  lock.unlock();
  std::string error;
  const bool written = Rewrite(&error);
  if (written) {
    std::map<std::string, std::string> runs;
    {
      std::lock_guard<std::mutex> relock(mutex_);
      runs = latest_;
    }
    // A record file that failed meanwhile is written again.
    for (const auto& [name, record] : runs) {
      if (record_) record_(name, record);
    }
  }
  lock.lock();
  // When stopping, one failed attempt ends the thread; otherwise Run comes back for another.
  if (!written) return !stopping_;
  failing_ = false;
  durableSeq_ = upTo;
  idle_.notify_all();
  lock.unlock();
  // An empty message tells that the trouble is over.
  if (trouble_) trouble_({});
  if (durable_) durable_(upTo);
  lock.lock();
  return true;
}

void TAnswerLog::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (failing_) {
      if (!Recover(lock)) return;
      continue;
    }
    wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    // Reached with an empty queue only when stopping.
    if (queue_.empty()) return;
    std::vector<std::pair<std::string, std::string>> batch;
    batch.swap(queue_);
    // Taken under the same lock as the swap: with records 5, 6 and 7 queued, upTo is 7 and covers
    // just this batch.
    const uint64_t upTo = appended_;
    lock.unlock();
    std::string error;
    const bool written = WriteBatch(batch, &error);
    if (written && record_) {
      for (const auto& [name, record] : batch) record_(name, record);
    }
    lock.lock();
    // The sequence is passed before anyone is told, so an asker never waits for a
    // telling that has gone already.
    if (written) {
      durableSeq_ = upTo;
    } else {
      // The batch is not queued again: its records are still in latest_, from which Recover writes
      // them.
      failing_ = true;
    }
    idle_.notify_all();
    lock.unlock();
    // Called without the mutex, so a callback may itself call Append or Durable without a
    // deadlock.
    if (written && durable_) durable_(upTo);
    if (!written && trouble_) trouble_(error);
    lock.lock();
  }
}
