// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/server/TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// How long the thread sleeps in poll at most, so it sees a stop soon.
constexpr int kPollMs = 50;
// A peer that takes nothing for this long is dropped, so the relay never hangs on one.
constexpr timeval kSendTimeout{2, 0};

// Port 0 leaves the choice of a free port to the system when the address is bound.
sockaddr_in Loopback(const std::string& address, int port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  return at;
}

std::string PupilAddress(int pupil) { return "127.0.0." + std::to_string(20 + pupil); }

// Closed with a reset, as a failing network leaves a connection.
void Reset(int fd) {
  if (fd < 0) return;
  // Lingering switched on with a time of zero makes close discard unsent data and send a reset
  // instead of the usual orderly end.
  const linger now{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  close(fd);
}

// Everything read from one side written to the other; false when the pair is done.
bool Pass(int from, int to) {
  char bytes[16384];
  const ssize_t got = read(from, bytes, sizeof bytes);
  // Zero is the peer's orderly end and a negative count an error; either one finishes the pair.
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    // send may take just a part, so the loop goes on from where it stopped. MSG_NOSIGNAL turns a
    // write to a closed connection into an error instead of a SIGPIPE that would end the process.
    // Running into the send timeout also gives an error here.
    const ssize_t n = send(to, bytes + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

}  // namespace

TTcpRelay::TTcpRelay(int pupils, std::chrono::seconds lifetime) {
  for (int pupil = 0; pupil < pupils; ++pupil) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at = Loopback("127.0.0.1", 0);
    socklen_t size = sizeof at;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(fd, 64) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
      if (fd >= 0) close(fd);
      // Placeholders keep both vectors indexed by pupil. poll skips a negative descriptor and
      // reports no events for it, so Run needs no special case.
      listeners_.push_back(-1);
      ports_.push_back(0);
      continue;
    }
    listeners_.push_back(fd);
    ports_.push_back(ntohs(at.sin_port));
  }
  thread_ = std::thread([this, end = std::chrono::steady_clock::now() + lifetime] { Run(end); });
}

TTcpRelay::~TTcpRelay() {
  stop_ = true;
  // The thread must be over before the sockets are closed, since DropAll takes no lock itself;
  // anyone calling it while the thread runs has to hold mutex_.
  thread_.join();
  DropAll();
  for (const int fd : listeners_) {
    if (fd >= 0) close(fd);
  }
}

void TTcpRelay::Set(TState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state != TState::Up || state_ == TState::Silent) DropAll();
  state_ = state;
}

void TTcpRelay::DropAll() {
  for (const TPair& pair : pairs_) {
    Reset(pair.Near);
    Reset(pair.Far);
  }
  pairs_.clear();
}

// Called by Run with mutex_ held, which covers the reading of state_ and the new entry in pairs_.
void TTcpRelay::Take(int pupil, int listener) {
  const int near = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (near < 0) return;
  if (state_ == TState::Cut) {
    Reset(near);
    return;
  }
  const int far = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in from = Loopback(PupilAddress(pupil), 0);
  const sockaddr_in to = Loopback("127.0.0.1", target_);
  // Binding before connecting fixes the address the server sees as the peer, which is how it tells
  // pupils apart.
  if (far < 0 || bind(far, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
      connect(far, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    Reset(far);
    Reset(near);
    return;
  }
  for (const int fd : {near, far})
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
  pairs_.push_back({pupil, near, far});
}

void TTcpRelay::Run(std::chrono::steady_clock::time_point end) {
  while (!stop_ && std::chrono::steady_clock::now() < end) {
    std::vector<pollfd> polled;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // While silent, nothing is taken or passed: the pupils' machines wait on their own.
      if (state_ != TState::Silent) {
        // The layout counts later: listeners first, then near and far of each pair. With 3
        // listeners, pair 1 has its near side at 3 + 2 * 1 = 5 and its far side at 6.
        for (const int fd : listeners_) polled.push_back({fd, POLLIN, 0});
        for (const TPair& pair : pairs_) {
          polled.push_back({pair.Near, POLLIN, 0});
          polled.push_back({pair.Far, POLLIN, 0});
        }
      }
    }
    if (polled.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    // Waits without the lock, so Set can get in meanwhile; the state and the pairs are therefore
    // checked again after it.
    if (poll(polled.data(), polled.size(), kPollMs) <= 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == TState::Silent) continue;
    const size_t listening = listeners_.size();
    // The pairs as they were polled: a Set() since then has dropped them all.
    if (polled.size() != listening + 2 * pairs_.size()) continue;
    std::vector<TPair> kept;
    for (size_t k = 0; k < pairs_.size(); ++k) {
      const TPair& pair = pairs_[k];
      const short nearEvents = polled[listening + 2 * k].revents;
      const short farEvents = polled[listening + 2 * k + 1].revents;
      bool alive = true;
      // Any event counts, not just POLLIN: after a hang-up or an error the read in Pass reports it
      // and the pair ends.
      if (nearEvents != 0) alive = Pass(pair.Near, pair.Far);
      if (alive && farEvents != 0) alive = Pass(pair.Far, pair.Near);
      if (alive) {
        kept.push_back(pair);
      } else {
        close(pair.Near);
        close(pair.Far);
      }
    }
    pairs_ = std::move(kept);
    // New connections come after pairs_ has been replaced, because Take appends to it and the
    // assignment above would lose them.
    for (size_t pupil = 0; pupil < listening; ++pupil) {
      if (polled[pupil].revents & POLLIN) Take(static_cast<int>(pupil), listeners_[pupil]);
    }
  }
}
