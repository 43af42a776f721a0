#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The version of the record format this program writes and reads.
constexpr int kRecordVersion = 1;

// How a run ended when its record was written.
constexpr char kStatusFinished[] = "finished";
constexpr char kStatusRestarted[] = "restarted";
constexpr char kStatusExited[] = "exited";
// A class server's run between answers: its record is written again after each one.
constexpr char kStatusAnswering[] = "answering";

// One answer of a run, with the texts as the pupil saw them (UTF-8).
struct TJournalAnswer {
  std::string Question;
  std::string CorrectAnswer;
  std::string Chosen;
  bool Right = false;
  double Seconds = 0;  // from the question being shown to the click
};

// One test run as the results journal keeps it; every text is UTF-8.
struct TJournalRecord {
  int Version = kRecordVersion;
  std::string Pupil;
  std::string Class;
  std::string Test;
  std::string User;
  std::string Host;
  std::string BankSha256;
  int64_t BankSize = 0;
  std::string Started;   // ISO 8601 with the UTC offset
  std::string Finished;  // the same
  std::string Status;    // one of the kStatus texts
  int32_t Answered = 0;
  int32_t Correct = 0;
  int32_t Errors = 0;
  int32_t Percent = 0;  // as the results screen shows it
  std::vector<TJournalAnswer> Answers;
};

// The record as one UTF-8 JSON object, keys in the order of the struct, ending with a
// line feed. Bytes of a text that are not UTF-8 become U+FFFD, so the file always parses.
std::string RecordJson(const TJournalRecord& record);

// A text as a JSON string literal, quotes included (UTF-8 in, broken sequences U+FFFD).
std::string JsonString(const std::string& utf8);

// The seconds as JSON: a whole number or one decimal ("12", "3.4"); never negative.
std::string JsonSeconds(double seconds);
