// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The format of a results journal's record, shared by its writer (JournalRecord.cpp)
// and its reader (RecordParser.cpp): one JSON object a file, in UTF-8.
//
//   record  = "{" member *("," member) "}"     every record key once, in any order;
//   member  = string ":" value                  other keys are skipped
//   answers = "[" [answer *("," answer)] "]"
//   answer  = "{" member *("," member) "}"     every answer key once
//
// A file may start with a byte-order mark. Numbers are JSON numbers: "version",
// "bank_size", "answered", "correct", "errors", "percent" and the optional keys whole;
// "seconds" may have a fraction. "right" is true or false; every other key holds a
// string.

// The version this program writes and the only one it reads.
constexpr int kRecordVersion = 1;

// The keys of a record, in the order they are written.
enum TRecordKey : int {
  kKeyVersion,
  kKeyPupil,
  kKeyClass,
  kKeyTest,
  kKeyUser,
  kKeyHost,
  kKeyBankSha256,
  kKeyBankSize,
  kKeyStarted,
  kKeyFinished,
  kKeyStatus,
  kKeyAnswered,
  kKeyCorrect,
  kKeyErrors,
  kKeyPercent,
  kKeyAnswers,
  kRecordKeyCount
};
inline constexpr std::string_view kRecordKeys[kRecordKeyCount] = {
    "version", "pupil",    "class",  "test",     "user",    "host",   "bank_sha256", "bank_size",
    "started", "finished", "status", "answered", "correct", "errors", "percent",     "answers"};

// Keys a record may hold besides those above, each at most once, written (before
// "answers") only when they have a value. A reader that does not know them skips them,
// as it skips any other key, and one that does takes a value that is not a whole
// number from 0 as none. They hold the class server's question on screen while its run
// is being answered, so that a server started again shows the pupil the very question
// with its answers in the same slots: the question's place in the bank, the slot of its
// correct answer, both from 0, and the order of its answers, slot 0 first, as the
// decimal digits of one number (2031: answers 2, 0, 3 and 1). "mistakes_shown" is 1
// once the class server has shown the pupil the run's mistakes, after the teacher
// released them. "lesson" is the number of the class server's lesson the run belongs
// to and "lesson_run" the run's place among that lesson's runs, from 1, so that a
// server started again shows the lesson's runs as they were.
enum TOptionalRecordKey : int {
  kKeyShownQuestion,
  kKeyShownSlot,
  kKeyShownOrder,
  kKeyMistakesShown,
  kKeyLesson,
  kKeyLessonRun,
  kOptionalRecordKeyCount
};
inline constexpr std::string_view kOptionalRecordKeys[kOptionalRecordKeyCount] = {
    "shown_question", "shown_slot", "shown_order", "mistakes_shown", "lesson", "lesson_run"};

// The keys of one answer, in the order they are written.
enum TAnswerKey : int {
  kKeyQuestion,
  kKeyCorrectAnswer,
  kKeyChosen,
  kKeyRight,
  kKeySeconds,
  kAnswerKeyCount
};
inline constexpr std::string_view kAnswerKeys[kAnswerKeyCount] = {"question", "correct_answer",
                                                                  "chosen", "right", "seconds"};

// Keys an answer may hold besides those above, each at most once, written after them
// only when they have a value, and read as the record's optional keys are: how many
// answers the pupil chose from (the question's answers, at most the slots on screen),
// from 1; records written before it was kept lack it.
enum TOptionalAnswerKey : int { kKeyAnswerCount, kOptionalAnswerKeyCount };
inline constexpr std::string_view kOptionalAnswerKeys[kOptionalAnswerKeyCount] = {"answer_count"};

// The values of "status": how a run ended when its record was written.
constexpr char kStatusFinished[] = "finished";
constexpr char kStatusRestarted[] = "restarted";
constexpr char kStatusExited[] = "exited";
// A class server's run between answers: its record is written again after each one.
constexpr char kStatusAnswering[] = "answering";

// The "user" of a record the class server wrote: the file then belongs to the account
// that ran the server, the owner of the journal's folder, not to a pupil of that name.
constexpr char kClassServerUser[] = "quizclass";

// A reader takes no file larger than this: no record comes near it.
constexpr std::uint64_t kMaxRecordBytes = std::uint64_t{64} << 20;

// A text read from a record is cut to this many letters, the last of them "…", so that
// one record cannot fill the memory or a page: names, classes and the other short keys,
// and the test's title, the questions and the answers.
constexpr size_t kMaxNameLetters = 200;
constexpr size_t kMaxTextLetters = 1000;

// Record files end so. The writer makes "." + name + kTemporarySuffix first and renames
// it into place when it is whole; a reader takes only names without the leading '.'.
constexpr char kRecordExtension[] = ".json";
constexpr char kTemporarySuffix[] = ".tmp";

// A record file's permissions, set whatever the writer's umask: its owner may change
// it, and the teacher, who reads the journal as another user, may read it.
constexpr int kRecordFileMode = 0644;
