// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/bank/Question.h"

// The largest answer count the reader accepts. A larger count (or one that does not
// fit 32 bits) can only be a typing slip, and honouring it at the end of a file would
// make millions of empty answers.
constexpr int32_t kMaxAnswerCount = 1000;

// One read takes at most this many characters, the line feed included.
constexpr int kMaxReadLength = 254;

// Why loading stopped.
enum class TLoadStop {
  EndOfData,      // the data ended where a record would begin
  NoCount,        // no number where the answer count was expected
  NegativeCount,  // the count was below zero
  CountTooLarge,  // the count was above kMaxAnswerCount or overflowed
};

// A record's answers whose lines are one after another from the line after the count,
// as authors write them: their lines need not be kept.
constexpr uint32_t kAnswersInOrder = UINT32_MAX;

// Where each part of one loaded record stands: 1-based line numbers in the file,
// counting line feeds only (CR bytes are dropped before lines are counted). Answers'
// lines are kept, in the trace's AnswerLines, only for the few records whose answers
// are not in order: the others follow from the count line.
struct TRecordLines {
  int Question = 0;
  int Count = 0;
  int Separator = 0;
  uint32_t KeptAnswers = kAnswersInOrder;  // where the answers' lines begin in AnswerLines
  int16_t AnswerCount = 0;                 // answers read, the missing ones too
  int16_t MissingAnswers = 0;  // the last answers, read after the data had ended: empty
  // The separator was read as its whole line, from the line's start to its end, and holds
  // nothing but spaces and tabs. False for a blank line read otherwise (after a cut line,
  // or with a CR inside), as for a line that is not blank.
  bool SeparatorBlankAsWritten = false;
};

// The lines of one record's answers, in order from a line or as kept.
class TAnswerLines {
 public:
  TAnswerLines(int first, const int* kept, size_t count)
      : first_(first), kept_(kept), count_(count) {}
  size_t size() const { return count_; }
  int operator[](size_t answer) const {
    return kept_ ? kept_[answer] : first_ + static_cast<int>(answer);
  }
  // Each answer on the line after the one before, the first after the count line.
  bool InOrder() const { return kept_ == nullptr; }

 private:
  int first_;
  const int* kept_;
  size_t count_;
};

// The trace keeps at most this many bytes of a text it quotes.
constexpr size_t kTracedTextLength = 40;

// A line of the file and its first bytes (at most kTracedTextLength), for quoting in
// a finding.
struct TTracedText {
  int Line = 0;
  std::string Text;
};

// Why the reading stopped, and what stood where it stopped.
struct TLoadStopInfo {
  TLoadStop Stop = TLoadStop::EndOfData;
  int Line = 0;              // where the count was expected (or the data ended)
  int QuestionLine = 0;      // the dropped record's question line; 0 when none was read
  std::string_view Question;  // that question's text
  std::string_view Found;     // the count line from where the count was expected
  int64_t Count = 0;          // the count that was refused
};

// Hears what the reader meets besides the questions, event by event, as it reads. The
// runner reads without one; the authors' checker listens. Every event does nothing
// unless overridden. Texts handed over live only for the call.
class TBankReporter {
 public:
  virtual ~TBankReporter() = default;
  // Once, just before LoadStopped: the bytes before the first Ctrl-Z; with one, its
  // line and whether anything but blanks and line ends follows it.
  virtual void DataEnds(int64_t /*dataEnd*/, int /*ctrlZLine*/, bool /*textAfterCtrlZ*/) {}
  // A read took kMaxReadLength characters without meeting the line end.
  virtual void LineCut(int /*line*/) {}
  // A NUL ended a line's text early.
  virtual void LineHasNul(int /*line*/) {}
  // A record begins: its question and count lines.
  virtual void RecordBegins(int /*questionLine*/, int /*countLine*/) {}
  // One answer of the record; missing when the data had ended before it (empty).
  virtual void AnswerRead(int /*line*/, bool /*missing*/) {}
  // The record's separator line and its text; wholeLine when the text is its whole line
  // as written, but for the line end.
  virtual void SeparatorRead(int /*line*/, std::string_view /*text*/, bool /*wholeLine*/) {}
  // Reading stopped; the last event.
  virtual void LoadStopped(const TLoadStopInfo& /*stop*/) {}
};

// What the reader saw besides the questions, for the authors' checker: a reporter
// that keeps every event.
struct TBankTrace final : TBankReporter {
  std::vector<TRecordLines> Records;  // one per question in the bank
  std::vector<int> AnswerLines;       // answers' lines of the records not in order
  TLoadStop Stop = TLoadStop::EndOfData;
  int StopLine = 0;          // where the count was expected (or the data ended)
  int StopQuestionLine = 0;  // the dropped record's question line; 0 when none was read
  bool StopQuestionEmpty = false;
  std::string StopQuestion;     // the first bytes of that question's text
  std::string StopFound;        // the text found where the count was expected
  int64_t StopCount = 0;        // the count that was refused
  std::vector<int> CutLines;    // lines of more than 253 characters, cut by a read
  std::vector<int> NulLines;    // lines whose text ends early at a NUL byte
  int CtrlZLine = 0;            // the line of the first Ctrl-Z, 0 when there is none
  bool TextAfterCtrlZ = false;  // anything but blanks and line ends follows that Ctrl-Z
  int64_t DataEnd = 0;          // bytes before the first Ctrl-Z
  // Separator lines that hold more than spaces and tabs: a count that does not match
  // the answers, or a missing separator, puts a text there.
  std::vector<TTracedText> FilledSeparators;

  void DataEnds(int64_t dataEnd, int ctrlZLine, bool textAfterCtrlZ) override;
  void LineCut(int line) override;
  void LineHasNul(int line) override;
  void RecordBegins(int questionLine, int countLine) override;
  void AnswerRead(int line, bool missing) override;
  void SeparatorRead(int line, std::string_view text, bool wholeLine) override;
  void LoadStopped(const TLoadStopInfo& stop) override;

  // The lines of the answers of the record at this index, one per answer its count asked
  // for.
  TAnswerLines Answers(size_t record) const {
    const TRecordLines& lines = Records[record];
    return TAnswerLines(
        lines.Count + 1,
        lines.KeptAnswers == kAnswersInOrder ? nullptr : AnswerLines.data() + lines.KeptAnswers,
        static_cast<size_t>(lines.AnswerCount));
  }
};

// Reads a question bank from the bytes of a bank file. Never fails: bytes that stop
// the reading leave the bank with the questions read before them, possibly none.
// With a reporter, also tells it where everything stood and why the reading stopped.
// The bytes are copied; the overload that takes them by move reads them in place and
// keeps them as the bank's texts (for the programs, which read a whole file first).
TBank LoadBank(std::string_view bytes, TBankReporter* reporter = nullptr);
TBank LoadBank(std::string&& bytes, TBankReporter* reporter = nullptr);
inline TBank LoadBank(const char* bytes, TBankReporter* reporter = nullptr) {
  return LoadBank(std::string_view(bytes), reporter);
}
