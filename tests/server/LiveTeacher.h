// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A seat as the teacher's live page is told it.
struct TLiveSeat {
  int64_t Seat = 0;
  std::string Pupil;
  std::string Test;
  std::string State;  // "answering", "finished", ...
  int Question = 0;   // the question on the pupil's screen, from 1
};

// The teacher at the live page of a running class server, on its loopback port: what
// the page's socket pushes first, and the page's restart control. Each call waits five
// seconds at most; runs on the thread of the application's event loop.
class TLiveTeacher {
 public:
  TLiveTeacher(int port, std::string key) : port_(port), key_(std::move(key)) {}

  // Every seat, as the page's socket pushes them when it opens; empty when none came.
  std::vector<TLiveSeat> Seats() const;
  // The page's «Начать заново» of a seat; the HTTP status of the reply (0: none).
  int Restart(int64_t seat) const;

 private:
  int port_;
  std::string key_;
};
