// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "server/ClassRoom.h"

// The class server's requests by path and body, answered from the class state: what the
// HTTP handlers call, with no HTTP in it, so it is tested and fuzzed without a socket.
//
//   POST /hello    anything        -> hello reply (the class named with --name, or "")
//   POST /tests    tests request   -> tests reply
//   POST /join     join request    -> join reply
//   POST /answer   answer request  -> answer reply
//   POST /screen   token request   -> screen
//   POST /restart  token request   -> join reply (the new run, with its own token)
//   POST /leave    token request   -> {}
//   POST /mistakes token request   -> mistakes reply (a finished run of a released test)
//   POST /alive    token request   -> {} (the seat is heard now; nothing else changes)
//
// Anything else, or a body that is not the path's message, is refused. Joins and test
// lists, which carry no token, are limited per pupil's machine as seats are.
struct TClassReply {
  int Status = 200;
  std::string Body;  // JSON
  // The reply may be sent only once the room's Durable() reaches this; 0: at once.
  uint64_t WaitFor = 0;
};

class TClassRequests {
 public:
  explicit TClassRequests(TClassRoom& room) : room_(room) {}

  // The paths above; false for any other.
  static bool Known(std::string_view path);
  // One request from a pupil's machine at host.
  TClassReply Handle(std::string_view path, std::string_view body, const std::string& host);

  TClassRoom& Room() { return room_; }

 private:
  bool HostMayAsk(const std::string& host);

  TClassRoom& room_;
  std::map<std::string, TRateBucket> hosts_;
};
