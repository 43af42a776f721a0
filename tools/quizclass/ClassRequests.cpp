// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizclass/ClassRequests.h"

#include <algorithm>
#include <iterator>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"

namespace {

// Machines remembered for their share of joins; a class has a few dozen, so more can
// only be a flood of made-up addresses, and the memory is then cleared.
constexpr size_t kMaxHosts = 4096;

// WaitFor keeps its default 0, so a refusal never waits for the log.
TClassReply Refused(TRefusal refusal) { return {RefusalStatus(refusal), RefusalJson(refusal)}; }

// Carries the outcome's WaitFor into the reply; dropping it would let a verdict go out before its
// answer is on the disk.
template <class T, class Json>
TClassReply Reply(const TOutcome<T>& outcome, Json json) {
  if (!outcome.Ok()) return Refused(outcome.Refusal);
  return {200, json(outcome.Reply), outcome.WaitFor};
}

}  // namespace

bool TClassRequests::Known(std::string_view path) {
  return std::find(std::begin(kPupilRoutes), std::end(kPupilRoutes), path) !=
         std::end(kPupilRoutes);
}

bool TClassRequests::HostMayAsk(const std::string& host) {
  // A host already in the map never triggers the clearing, only a newcomer to a full one does.
  // Clearing also gives the known hosts fresh buckets.
  if (hosts_.size() >= kMaxHosts && !hosts_.count(host)) hosts_.clear();
  // A host met for the first time gets a default bucket from operator[]. The steady clock keeps
  // changes of the system time out of the rate.
  return hosts_[host].Take(std::chrono::steady_clock::now());
}

TClassReply TClassRequests::Handle(std::string_view path, std::string_view body,
                                   const std::string& host) {
  // Charged before the body is parsed, so malformed requests use up the host's share too.
  if (path == kRouteTests || path == kRouteJoin) {
    if (!HostMayAsk(host)) return Refused(TRefusal::TooFast);
  }
  if (path == kRouteHello) return {200, HelloReplyJson(room_.ClassName())};
  if (path == kRouteTests) {
    std::string code;
    if (!ParseTestsRequest(body, &code)) return Refused(TRefusal::BadRequest);
    const TRefusal refusal = room_.CheckCode(code, host);
    if (refusal != TRefusal::None) return Refused(refusal);
    return {200, TestsReplyJson(room_.Tests())};
  }
  if (path == kRouteJoin) {
    TJoinRequest request;
    if (!ParseJoinRequest(body, &request)) return Refused(TRefusal::BadRequest);
    return Reply(room_.Join(request, host), JoinReplyJson);
  }
  if (path == kRouteAnswer) {
    TAnswerRequest request;
    if (!ParseAnswerRequest(body, &request)) return Refused(TRefusal::BadRequest);
    // The token must be accepted for this host before the room acts on the answer; the token
    // routes below keep the same order.
    const TRefusal moved = room_.CheckMachine(request.Token, host);
    if (moved != TRefusal::None) return Refused(moved);
    return Reply(room_.Answer(request), AnswerReplyJson);
  }
  TTokenRequest request;
  // Past this check the path is one of kPupilRoutes, and the last return takes whatever no branch
  // has matched as a leave. A route added to that list therefore needs a branch of its own.
  if (!Known(path) || !ParseTokenRequest(body, &request)) return Refused(TRefusal::BadRequest);
  const TRefusal moved = room_.CheckMachine(request.Token, host);
  if (moved != TRefusal::None) return Refused(moved);
  if (path == kRouteScreen) return Reply(room_.Screen(request), ScreenJson);
  if (path == kRouteRestart) return Reply(room_.Restart(request), JoinReplyJson);
  if (path == kRouteMistakes) return Reply(room_.Mistakes(request), MistakesReplyJson);
  const auto empty = [](bool) { return std::string("{}"); };
  if (path == kRouteAlive) return Reply(room_.Alive(request), empty);
  return Reply(room_.Leave(request), empty);
}
