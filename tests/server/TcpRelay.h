// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// The network between a class and its server, on loopback only: one port a pupil, each
// passing its connections on to the server's port from a loopback address of the
// pupil's own (127.0.0.<20 + pupil>), so the server tells the machines apart as in a
// class. The network can fail as a class's does: cut (every connection reset, new ones
// refused) or silent (connections kept but nothing passes, new ones never answered).
// Its thread ends with the object, or at the latest after lifetime.
class TTcpRelay {
 public:
  enum class TState { Up, Cut, Silent };

  TTcpRelay(int pupils, std::chrono::seconds lifetime);
  ~TTcpRelay();
  TTcpRelay(const TTcpRelay&) = delete;
  TTcpRelay& operator=(const TTcpRelay&) = delete;

  // The port the pupil connects to on 127.0.0.1; 0 when it could not listen.
  int Port(int pupil) const { return ports_[pupil]; }
  // Where the server listens on 127.0.0.1 from now on (a restarted server moves).
  void Target(int port) { target_ = port; }
  // Leaving Silent drops what it held, as a network that comes back after a long
  // silence finds every connection timed out.
  void Set(TState state);

 private:
  struct TPair {
    int Pupil = -1;
    int Near = -1;  // the pupil's side
    int Far = -1;   // the server's side
  };
  void Run(std::chrono::steady_clock::time_point end);
  void Take(int pupil, int listener);
  void DropAll();

  std::vector<int> listeners_;
  std::vector<int> ports_;
  std::atomic<int> target_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;  // guards state_ and pairs_
  TState state_ = TState::Up;
  std::vector<TPair> pairs_;
  std::thread thread_;
};
