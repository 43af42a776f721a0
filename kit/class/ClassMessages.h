// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The messages between a pupil's programs and the class server, as plain values. Every
// text is UTF-8. A pupil is only ever sent what the screen shows: the question, its
// answers in slot order and the counters, never which answer is right nor the bank.
//
// The answer id of an answer is the number of questions answered before it in the run
// (the run's Answered when the question was shown): sending the same answer twice is
// graded once, and the second reply repeats the first verdict.

// One test the server offers.
struct TClassTest {
  int32_t Id = 0;  // the row of the kit's catalogue
  std::string Title;
};

struct TTestsReply {
  std::vector<TClassTest> Tests;
};

// What the runner's window shows of a run.
struct TClassScreen {
  int32_t Answered = 0;  // questions answered before the one shown; also its answer id
  int32_t RunLength = 0;
  int32_t Correct = 0;
  int32_t Errors = 0;
  bool Finished = false;
  int32_t Percent = 0;
  std::string Question;              // empty on the results screen
  std::vector<std::string> Answers;  // in slot order, at most the screen's slots
};

// A pupil's name or class as the server takes it: runs of spaces and tabs made one space
// and none at either end, so "Иванов  Пётр" and "Иванов Пётр " are one pupil.
std::string TidyName(std::string_view text);

// A pupil joins a test: the same pupil, class and test give the same open run.
struct TJoinRequest {
  std::string Code;  // the class code the teacher announced
  std::string Pupil;
  std::string Class;
  int32_t Test = -1;
  // The run's secret this machine was given (TJoinReply); empty when it holds none, as
  // on a first join or from an older program.
  std::string Secret{};
};

// The most bytes a run's secret may have on the wire.
constexpr size_t kMaxRunSecretBytes = 64;

struct TJoinReply {
  std::string Token;  // acts on this run only
  std::string Title;  // the test's title
  TClassScreen Screen;
  // What the machine keeps to be given the run again after a crash, a reboot or a new
  // address: the run is driven from the one machine holding it. Empty from an older server.
  std::string Secret{};
};

// An answer: the slot clicked on the question whose answer id is Answered.
struct TAnswerRequest {
  std::string Token;
  int32_t Answered = -1;
  int32_t Slot = -1;
};

struct TAnswerReply {
  bool Right = false;
  TClassScreen Screen;  // after the answer: the next question or the results
};

// A question the pupil got wrong in a finished run, with the texts as shown.
struct TClassMistake {
  std::string Question;
  std::string Chosen;
  std::string CorrectAnswer;
};

// The pupil's own mistakes in a finished run, once the teacher has released them.
struct TMistakesReply {
  std::vector<TClassMistake> Mistakes;  // in the order shown; none when all were right
};

// Asks for the screen, a new run (the restart button) or leaving (the exit button).
struct TTokenRequest {
  std::string Token;
};

// Why a request was refused.
enum class TRefusal {
  None,
  BadRequest,      // not a message of this kind, or too large
  WrongCode,       // the class code does not match
  UnknownTest,     // no such test, or it has no questions
  NoName,          // the pupil's name is empty
  NotAccepting,    // the teacher takes no new runs now
  UnknownToken,    // no run with this token (ended, restarted by the teacher, or never)
  TooFast,         // more requests than a pupil makes
  BadAnswer,       // an answer id ahead of the run, or a slot not shown
  RunClosed,       // the run was ended by the teacher
  MistakesClosed,  // the run is not finished, or its test's mistakes are not released
  NeedsLeave,      // the test's mistakes are released: a new run needs the teacher's leave
  CannotSave,      // the teacher's machine cannot save answers now; the answer was not taken
  TooManyCodes,    // too many wrong class codes from this machine or from all: wait
  RunElsewhere,    // the run is open on another machine; the teacher may move it here
  RunMoved,        // the teacher moved the run to another machine
  RestartAllowed,  // the teacher let the pupil start again: a restart with the token begins it
  LessonEnded,     // the teacher ended the lesson; the run is recorded
};

// The Russian text a pupil is shown for a refusal.
const char* RefusalText(TRefusal refusal);

// The HTTP status that carries a refusal.
int RefusalStatus(TRefusal refusal);

// A refusal as the server sends it: its name, for the programs, and its text.
struct TRefusalReply {
  TRefusal Refusal = TRefusal::None;
  std::string Message;
};
