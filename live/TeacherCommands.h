// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "server/ClassRoom.h"

// The teacher's commands typed in the class server's terminal, one line at a time: "стоп"
// (take no new runs), "приём" (take them again), "конец" (end the lesson), "заново N"
// (let seat N start again), "ошибки" (list the tests by number), "ошибки N" (release
// the mistakes of test N), "помощь". Each control asks first and acts on a "да" as the next
// line; anything else cancels it. Owns only the command waiting for its "да"; the
// lesson's state is the class room's, which it asks and acts on.
class TTeacherCommands {
 public:
  explicit TTeacherCommands(TClassRoom& room) : room_(room) {}

  // One line as typed (any case, spaces around); the answer to print, empty for an
  // empty line.
  std::string Answer(const std::string& line);

 private:
  enum class TPending { None, Accepting, End, Restart, Release };

  std::string Act();

  TClassRoom& room_;
  TPending pending_ = TPending::None;
  bool pendingAccepting_ = false;
  int64_t pendingSeat_ = 0;
  int32_t pendingTest_ = 0;
};
