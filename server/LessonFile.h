// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The class server's lesson as kept beside the journal, so that a server started again
// (after a crash, a power cut or a stop without ending the lesson) goes on with it.
// It holds what the run records do not: the lesson's number, start and teacher key,
// whether it takes new runs or has ended, the tests whose mistakes are released and
// the seats with their numbers. The runs are the journal's records that name the
// lesson (their "lesson" key).
//
// The file, UTF-8 text, one item a line, fields apart by tabs:
//   file    := "quizclass-lesson 1" LF item* "check" TAB sha256 LF
//   item    := "lesson" TAB number | "started" TAB iso-time | "kit" TAB sha256
//            | "key" TAB hex | "accepting" TAB bit | "ended" TAB bit
//            | "next-seat" TAB number | "released" TAB text
//            | "seat" TAB number TAB text(pupil) TAB text(class) TAB text(test)
//                     TAB bit(leave) TAB text(leave-run) TAB int(question) TAB int(order)
//   text    := any UTF-8 with '\' '\t' '\n' '\r' written as "\\" "\t" "\n" "\r"
// The check is the SHA-256 of every byte before its line. Anything else, or a file
// larger than kMaxLessonBytes, is a damaged file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The file's name in the journal folder, and the temporary one it is written under.
constexpr char kLessonFileName[] = ".quizclass-lesson";
constexpr char kLessonTemporaryName[] = ".quizclass-lesson.new";
// No lesson of a class comes near this.
constexpr std::uint64_t kMaxLessonBytes = 4 << 20;

// A seat of the lesson.
struct TLessonSeat {
  int64_t Id = 0;  // the number the teacher sees
  std::string Pupil;
  std::string Class;
  std::string Test;  // the test's title
  // The teacher let the pupil begin again, from the run of this record file (empty: the
  // seat had none), and the pupil has not come back yet; with the question that run
  // left on screen and its answers' order (-1: none), which the next run shows first.
  bool Leave = false;
  std::string LeaveRun;
  int32_t PendingQuestion = -1;
  int32_t PendingOrder = -1;

  bool operator==(const TLessonSeat&) const = default;
};

struct TLesson {
  int32_t Id = 0;       // the records' "lesson", from 1
  std::string Started;  // ISO 8601 with the UTC offset
  std::string Kit;      // KitFingerprint of the kit it was given with
  std::string Key;      // the teacher key of the live page
  bool Accepting = true;
  bool Ended = false;
  int64_t NextSeat = 1;               // the number of the next new seat
  std::vector<std::string> Released;  // titles of the tests whose mistakes are released
  std::vector<TLessonSeat> Seats;

  bool operator==(const TLesson&) const = default;
};

// What a kit's tests are for a lesson: the SHA-256 of their titles in catalogue order.
std::string KitFingerprint(const std::vector<std::string>& titles);

// The lesson as the file's bytes.
std::string LessonText(const TLesson& lesson);
// The lesson read from the file's bytes; false with why (Russian) when they are not one.
bool ParseLesson(std::string_view text, TLesson* lesson, std::string* why);

// Whether a record file's name is one a lesson may name: a plain "*.json" name in the
// journal folder, no path.
bool IsRunFileName(std::string_view name);

enum class TLessonRead { Missing, Read, Damaged };

// Reads the lesson file of the journal folder. Damaged with why when it is there but
// cannot be read or is not a lesson.
TLessonRead ReadLessonFile(const std::filesystem::path& journal, TLesson* lesson, std::string* why);
// Writes the lesson file whole or not at all (a temporary file, synced, renamed, the
// folder synced), readable by its owner only: it holds the teacher key. False with the
// reason when it cannot; the file is then as it was.
bool WriteLessonFile(const std::filesystem::path& journal, const TLesson& lesson,
                     std::string* error);
