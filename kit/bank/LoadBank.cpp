// SPDX-License-Identifier: GPL-3.0-or-later
// The question bank format, as the reader takes it.
//
//   file      := record* [anything that stops the reading]
//   record    := question count-line answer{N} separator
//   question  := line                  the whole line, spaces kept
//   count-line:= ws* [+|-] number rest  ws: space, tab, LF, VT, FF (so empty lines
//                                       before the count are passed over)
//   number    := [1-9][0-9]*            decimal
//              | 0 [xX] hexdigit+       hexadecimal; 0x with no hex digit is no count
//              | 0 [0-7]+               octal
//              | 0                      anything else after the 0 is left to rest
//   rest      := line                  whatever follows the number, skipped
//   answer    := line                  the first answer is the correct one
//   separator := line                  skipped whatever it holds
//
// Bytes, not characters: every CR is dropped wherever it stands, the first Ctrl-Z
// (0x1A) ends the data, and one read ("line") takes at most 254 characters counting
// its LF, so a longer line is cut and its rest is what the next read gets. A NUL ends
// a line's text; what follows it up to the line end is dropped. A read that starts at
// the end of the data yields an empty text, so a record cut short still gets all its
// answers. Loading stops at the first record whose question or count cannot be read.
#include "kit/bank/LoadBank.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/TextBytes.h"

namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr int64_t kCountCeiling = int64_t{1} << 40;  // accumulation saturates here
// Room for questions is set aside for one per this many bytes; a bank of shorter records
// grows it. Room not filled is never touched, so it costs no memory.
constexpr size_t kBytesPerQuestionGuess = 48;

// The reader's listener when no one listens: its events cost nothing.
struct TNoReporter final : TBankReporter {};

// Reads the bytes and writes each text it keeps over bytes already read: a text is never
// longer than what it was read from, so writing never overtakes reading, and the texts
// end up side by side at the front of the same buffer.
template <class TReporter>
class TBankReader {
 public:
  TBankReader(char* data, size_t size, TReporter& reporter)
      : p_(reinterpret_cast<const unsigned char*>(data)),
        end_(p_ + size),
        fileEnd_(end_),
        w_(reinterpret_cast<unsigned char*>(data)),
        base_(w_),
        reporter_(reporter) {}

  int Line() const { return line_; }
  // Where the next kept text goes.
  size_t Written() const { return static_cast<size_t>(w_ - base_); }

  bool AtEnd() {
    SkipCr();
    return p_ == end_;
  }

  // One read of at most kMaxReadLength characters, its text written at the write
  // position; false when the data had already ended, leaving *text empty. The text stays
  // until the next read unless kept.
  bool ReadLine(std::string_view* text) {
    const unsigned char* const from = p_;
    if (AtEnd()) {
      // Nothing but CRs was left: a blank line as written, or none.
      SetWholeLine(atLineStart_);
      *text = {};
      return false;
    }
    // CRs skipped at its start are part of the line, though not of the text, unless
    // they are all it holds.
    SetWholeLine(atLineStart_ && (p_ == from || *p_ == kLf));
    const unsigned char* s = p_;
    unsigned char* w = w_;
    const size_t left = static_cast<size_t>(end_ - s);
    size_t window = left < kMaxReadLength ? left : kMaxReadLength;
    // One pass finds the line feed, a CR, a NUL and a Ctrl-Z together and copies the text
    // on the way (forward: writing never overtakes reading); the usual line ends at a LF
    // or CR LF with neither inside it.
    size_t i = 0;
    for (; i < window; ++i) {
      const unsigned char c = s[i];
      if (c == kLf || c == kCr || c == 0 || c == kCtrlZ) break;
      w[i] = c;
    }
    if (i < window && s[i] == kCtrlZ) {
      EndAtCtrlZ(s + i);
      window = i;
    }
    if (i == window) {
      // No line end within the window: the data ends, or the read is cut.
      p_ = s + i;
      SetLineStart(false);
      if (i == kMaxReadLength) {
        reporter_.LineCut(line_);
        SetWholeLine(false);
      }
      *text = View(w, i);
      return true;
    }
    if (s[i] == kLf) {
      p_ = s + i + 1;
      ++line_;
      SetLineStart(true);
      *text = View(w, i);
      return true;
    }
    if (s[i] == kCr && i + 1 < left && s[i + 1] == kLf) {
      p_ = s + i + 2;
      ++line_;
      SetLineStart(true);
      *text = View(w, i);
      return true;
    }
    ReadRestSlowly(s + i, w, i, text);
    return true;
  }

  // Tells the reporter where the data ends: at the first Ctrl-Z, where reading stopped
  // if it got that far, or else found in what is left unread, which is still as it was
  // (texts are written only over what has been read).
  void ReportDataEnd() {
    if constexpr (kHeard) {
      const unsigned char* ctrlZ = ctrlZ_;
      int line = ctrlZLine_;
      if (!ctrlZ && p_ < fileEnd_) {
        ctrlZ = static_cast<const unsigned char*>(
            std::memchr(p_, kCtrlZ, static_cast<size_t>(fileEnd_ - p_)));
        if (ctrlZ) line = line_ + static_cast<int>(std::count(p_, ctrlZ, kLf));
      }
      if (!ctrlZ) {
        reporter_.DataEnds(fileEnd_ - base_, 0, false);
        return;
      }
      reporter_.DataEnds(ctrlZ - base_, line,
                         !IsBlankTail(View(ctrlZ + 1, static_cast<size_t>(fileEnd_ - ctrlZ - 1))));
    }
  }

  // Whether the last read took a whole line as written, from its start up to the line
  // end (or the data's end) with nothing dropped on the way.
  bool WasWholeLine() const { return wasWholeLine_; }

  // Keeps the text just read where it was written.
  void Keep(std::string_view text) { w_ += text.size(); }

  // Reads an answer count. False when there is none; *value then stays 0.
  bool ReadCount(int64_t* value, int* countLine) {
    *value = 0;
    for (;;) {
      const int c = Peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f') {
        Advance();
      } else {
        break;
      }
    }
    *countLine = line_;
    countStart_ = p_;
    SetLineStart(false);  // the rest of the count line is read next
    bool negative = false;
    if (Peek() == '+' || Peek() == '-') {
      negative = Peek() == '-';
      Advance();
    }
    if (!IsDigit(Peek(), 10)) return false;
    int base = 10;
    if (Peek() == '0') {
      Advance();
      const int next = Peek();
      if (next == 'x' || next == 'X') {
        Advance();
        if (!IsDigit(Peek(), 16)) return false;
        base = 16;
      } else if (IsDigit(next, 8)) {
        base = 8;
      } else {
        return true;  // a lone 0: what follows is left to the rest of the line
      }
    }
    int64_t number = 0;
    while (IsDigit(Peek(), base)) {
      number = number * base + DigitValue(Peek());
      if (number > kCountCeiling) number = kCountCeiling;
      Advance();
    }
    *value = negative ? -number : number;
    return true;
  }

  // The count line from where the count was expected, for a finding: at most a few
  // dozen bytes. Nothing has been written there: reading stops before any write.
  std::string PeekCountText() const {
    std::string found;
    for (const unsigned char* q = countStart_;
         q && q < end_ && *q != kLf && *q != kCtrlZ && found.size() < kTracedTextLength; ++q) {
      if (*q != kCr) found.push_back(static_cast<char>(*q));
    }
    return found;
  }

 private:
  // What only a listener hears is not kept track of for the programs' reading, which
  // has none.
  static constexpr bool kHeard = !std::is_same_v<TReporter, TNoReporter>;
  void SetLineStart(bool atStart) {
    if constexpr (kHeard) atLineStart_ = atStart;
  }
  void SetWholeLine(bool whole) {
    if constexpr (kHeard) wasWholeLine_ = whole;
  }
  // The data ends at the first Ctrl-Z: nothing from there on is read.
  void EndAtCtrlZ(const unsigned char* ctrlZ) {
    end_ = ctrlZ;
    ctrlZ_ = ctrlZ;
    ctrlZLine_ = line_;
  }

  static std::string_view View(const unsigned char* text, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(text), size);
  }
  // Also notices a Ctrl-Z where the next character would be: the data ends there.
  void SkipCr() {
    while (p_ < end_ && *p_ == kCr) ++p_;
    if (p_ < end_ && *p_ == kCtrlZ) EndAtCtrlZ(p_);
  }
  int Peek() {
    SkipCr();
    return p_ < end_ ? *p_ : -1;
  }
  void Advance() {
    if (*p_ == kLf) ++line_;
    ++p_;
  }
  static bool IsDigit(int c, int base) {
    if (c < 0) return false;
    if (base == 8) return c >= '0' && c <= '7';
    if (c >= '0' && c <= '9') return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
  }
  static int DigitValue(int c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
  }

  // The rest of a line with a CR inside or a NUL, from q, after `taken` characters
  // already written at w: character by character.
  void ReadRestSlowly(const unsigned char* q, unsigned char* w, size_t taken,
                      std::string_view* text) {
    const int startLine = line_;
    size_t written = taken;
    bool nul = false;
    bool endedByLf = false;
    while (q < end_ && taken < kMaxReadLength) {
      if (*q == kCtrlZ) {
        EndAtCtrlZ(q);
        break;
      }
      const unsigned char c = *q++;
      if (c == kCr) continue;
      ++taken;
      if (c == kLf) {
        ++line_;
        endedByLf = true;
        break;
      }
      if (c == 0) nul = true;
      if (!nul) w[written++] = c;
    }
    p_ = q;
    SetWholeLine(false);
    SetLineStart(endedByLf);
    if (nul) reporter_.LineHasNul(startLine);
    if (taken == kMaxReadLength && !endedByLf) reporter_.LineCut(startLine);
    *text = View(w, written);
  }

  const unsigned char* p_;
  const unsigned char* end_;  // moved back to the first Ctrl-Z once it is met
  const unsigned char* const fileEnd_;
  unsigned char* w_;
  unsigned char* const base_;
  TReporter& reporter_;
  const unsigned char* countStart_ = nullptr;
  int line_ = 1;
  const unsigned char* ctrlZ_ = nullptr;  // the first Ctrl-Z, once met, and its line
  int ctrlZLine_ = 0;
  bool atLineStart_ = true;    // the next read starts a line
  bool wasWholeLine_ = false;  // see WasWholeLine
};

// Reads the records of the bytes up to the first Ctrl-Z, keeping the bytes.
template <class TReporter>
TBank ReadRecords(std::string data, TReporter& reporter) {
  // Memory follows the questions kept, never the line count: a file of empty lines
  // holds no question at all.
  TBank bank;
  const size_t size = data.size();
  bank.Adopt(std::move(data), size / kBytesPerQuestionGuess + 1);
  TBankReader<TReporter> reader(bank.Data(), size, reporter);
  std::string_view text;
  std::string_view rest;
  std::string_view answer;
  std::vector<uint32_t> lengths;  // the record's text lengths, reused
  size_t kept = 0;
  for (;;) {
    const int questionLine = reader.Line();
    const size_t start = reader.Written();
    if (!reader.ReadLine(&text)) {
      reader.ReportDataEnd();
      reporter.LoadStopped({TLoadStop::EndOfData, reader.Line(), 0, {}, {}, 0});
      break;
    }
    reader.Keep(text);
    int64_t count = 0;
    int countLine = 0;
    const bool haveCount = reader.ReadCount(&count, &countLine);
    TLoadStop stop = TLoadStop::EndOfData;
    if (!haveCount) {
      stop = reader.AtEnd() ? TLoadStop::EndOfData : TLoadStop::NoCount;
    } else if (count < 0) {
      stop = TLoadStop::NegativeCount;
    } else if (count > kMaxAnswerCount) {
      stop = TLoadStop::CountTooLarge;
    }
    if (!haveCount || count < 0 || count > kMaxAnswerCount) {
      const std::string found = reader.PeekCountText();
      reader.ReportDataEnd();
      reporter.LoadStopped({stop, countLine, questionLine, text, found, count});
      break;
    }
    const auto n = static_cast<int32_t>(count);
    reporter.RecordBegins(questionLine, countLine);
    reader.ReadLine(&rest);  // the rest of the count line
    lengths.resize(static_cast<size_t>(n) + 1);
    lengths[0] = static_cast<uint32_t>(text.size());
    for (int32_t i = 0; i < n; ++i) {
      const int answerLine = reader.Line();
      const bool read = reader.ReadLine(&answer);
      reader.Keep(answer);
      reporter.AnswerRead(answerLine, !read);
      lengths[static_cast<size_t>(i) + 1] = static_cast<uint32_t>(answer.size());
    }
    bank.AddRead(start, lengths.data(), n);
    kept = reader.Written();
    const int separatorLine = reader.Line();
    reader.ReadLine(&rest);
    reporter.SeparatorRead(separatorLine, rest, reader.WasWholeLine());
  }
  bank.SetUsed(kept);
  return bank;
}

// The checker's trace is heard without a virtual call per event, and gets room for
// about as many records as such bytes hold, set aside at once: room never filled is
// never touched.
TBank ReadFor(std::string data, TBankReporter& listener) {
  auto* trace = dynamic_cast<TBankTrace*>(&listener);
  if (!trace) return ReadRecords(std::move(data), listener);
  trace->Records.reserve(data.size() / kBytesPerQuestionGuess + 1);
  return ReadRecords(std::move(data), *trace);
}

}  // namespace

TBank LoadBank(std::string&& bytes, TBankReporter* listener) {
  TNoReporter silent;
  if (!listener) return ReadRecords(std::move(bytes), silent);
  return ReadFor(std::move(bytes), *listener);
}

TBank LoadBank(std::string_view bytes, TBankReporter* listener) {
  return LoadBank(std::string(bytes), listener);
}

void TBankTrace::DataEnds(int64_t dataEnd, int ctrlZLine, bool textAfterCtrlZ) {
  DataEnd = dataEnd;
  CtrlZLine = ctrlZLine;
  TextAfterCtrlZ = textAfterCtrlZ;
}

void TBankTrace::LineCut(int line) { CutLines.push_back(line); }

void TBankTrace::LineHasNul(int line) { NulLines.push_back(line); }

void TBankTrace::RecordBegins(int questionLine, int countLine) {
  TRecordLines& lines = Records.emplace_back();
  lines.Question = questionLine;
  lines.Count = countLine;
}

void TBankTrace::AnswerRead(int line, bool missing) {
  TRecordLines& lines = Records.back();
  if (lines.KeptAnswers == kAnswersInOrder && line != lines.Count + 1 + lines.AnswerCount) {
    // Out of order from here: the lines before are kept too.
    lines.KeptAnswers = static_cast<uint32_t>(AnswerLines.size());
    for (int k = 0; k < lines.AnswerCount; ++k) AnswerLines.push_back(lines.Count + 1 + k);
  }
  if (lines.KeptAnswers != kAnswersInOrder) AnswerLines.push_back(line);
  ++lines.AnswerCount;
  if (missing) ++lines.MissingAnswers;
}

void TBankTrace::SeparatorRead(int line, std::string_view text, bool wholeLine) {
  TRecordLines& lines = Records.back();
  lines.Separator = line;
  const bool blank = IsBlankText(text);
  lines.SeparatorBlankAsWritten = blank && wholeLine;
  if (!blank) FilledSeparators.push_back({line, std::string(text.substr(0, kTracedTextLength))});
}

void TBankTrace::LoadStopped(const TLoadStopInfo& stop) {
  Stop = stop.Stop;
  StopLine = stop.Line;
  StopQuestionLine = stop.QuestionLine;
  StopQuestionEmpty = stop.Question.empty();
  StopQuestion = std::string(stop.Question.substr(0, kTracedTextLength));
  StopFound = std::string(stop.Found);
  StopCount = stop.Count;
}
