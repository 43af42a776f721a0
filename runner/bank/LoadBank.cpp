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
#include "runner/bank/LoadBank.h"

#include <algorithm>
#include <cstring>

#include "platform/TextBytes.h"

namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr int64_t kCountCeiling = int64_t{1} << 40;  // accumulation saturates here

class TBankReader {
 public:
  TBankReader(std::string_view data, TBankReporter& reporter)
      : p_(reinterpret_cast<const unsigned char*>(data.data())),
        end_(p_ + data.size()),
        reporter_(reporter) {}

  int Line() const { return line_; }

  bool AtEnd() {
    SkipCr();
    return p_ == end_;
  }

  // One read of at most kMaxReadLength characters; false when the data had already
  // ended, leaving *text empty.
  bool ReadLine(std::string* text) {
    text->clear();
    if (AtEnd()) return false;
    const int startLine = line_;
    const size_t left = static_cast<size_t>(end_ - p_);
    const size_t window = left < kMaxReadLength ? left : kMaxReadLength;
    // Fast path: the line end lies inside the window and the text holds no CR
    // (a CR right before the LF aside) and no NUL.
    if (const auto* lf = static_cast<const unsigned char*>(std::memchr(p_, kLf, window))) {
      const unsigned char* textEnd = lf;
      if (textEnd > p_ && textEnd[-1] == kCr) --textEnd;
      const size_t n = static_cast<size_t>(textEnd - p_);
      if (!std::memchr(p_, kCr, n) && !std::memchr(p_, 0, n)) {
        text->assign(reinterpret_cast<const char*>(p_), n);
        p_ = lf + 1;
        ++line_;
        return true;
      }
    }
    ReadLineSlowly(text, startLine);
    return true;
  }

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
  // dozen bytes.
  std::string PeekCountText() const {
    std::string found;
    for (const unsigned char* q = countStart_;
         q && q < end_ && *q != kLf && found.size() < kTracedTextLength; ++q) {
      if (*q != kCr) found.push_back(static_cast<char>(*q));
    }
    return found;
  }

 private:
  void SkipCr() {
    while (p_ < end_ && *p_ == kCr) ++p_;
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

  void ReadLineSlowly(std::string* text, int startLine) {
    int taken = 0;
    bool nul = false;
    bool endedByLf = false;
    while (p_ < end_ && taken < kMaxReadLength) {
      const unsigned char c = *p_++;
      if (c == kCr) continue;
      ++taken;
      if (c == kLf) {
        ++line_;
        endedByLf = true;
        break;
      }
      if (c == 0) nul = true;
      if (!nul) text->push_back(static_cast<char>(c));
    }
    if (nul) reporter_.LineHasNul(startLine);
    if (taken == kMaxReadLength && !endedByLf) reporter_.LineCut(startLine);
  }

  const unsigned char* p_;
  const unsigned char* end_;
  TBankReporter& reporter_;
  const unsigned char* countStart_ = nullptr;
  int line_ = 1;
};

// Tells where the first Ctrl-Z stands and whether anything but blanks follows it.
void ReportDataEnd(std::string_view bytes, size_t dataEnd, TBankReporter& reporter) {
  if (dataEnd == bytes.size()) {
    reporter.DataEnds(static_cast<int64_t>(dataEnd), 0, false);
    return;
  }
  const int line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + dataEnd, '\n'));
  reporter.DataEnds(static_cast<int64_t>(dataEnd), line, !IsBlankTail(bytes.substr(dataEnd + 1)));
}

// The reader's listener when no one listens.
TBankReporter gNoReporter;

}  // namespace

TBank LoadBank(std::string_view bytes, TBankReporter* listener) {
  TBankReporter& reporter = listener ? *listener : gNoReporter;
  const void* ctrlZ = std::memchr(bytes.data(), kCtrlZ, bytes.size());
  const size_t dataEnd =
      ctrlZ ? static_cast<size_t>(static_cast<const char*>(ctrlZ) - bytes.data()) : bytes.size();
  ReportDataEnd(bytes, dataEnd, reporter);

  // Memory follows the questions kept, never the line count: a file of empty lines
  // holds no question at all.
  TBank bank;
  TBankReader reader(bytes.substr(0, dataEnd), reporter);
  std::string text;
  std::string rest;
  std::vector<std::string> answers;  // reused: no allocation a record once warmed up
  for (;;) {
    const int questionLine = reader.Line();
    if (!reader.ReadLine(&text)) {
      reporter.LoadStopped({TLoadStop::EndOfData, reader.Line(), 0, {}, {}, 0});
      break;
    }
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
      reporter.LoadStopped({stop, countLine, questionLine, text, found, count});
      break;
    }
    const auto n = static_cast<int32_t>(count);
    reporter.RecordBegins(questionLine, countLine);
    reader.ReadLine(&rest);  // the rest of the count line
    if (answers.size() < static_cast<size_t>(n)) answers.resize(static_cast<size_t>(n));
    size_t answerBytes = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int answerLine = reader.Line();
      const bool read = reader.ReadLine(&answers[static_cast<size_t>(i)]);
      reporter.AnswerRead(answerLine, !read);
      answerBytes += answers[static_cast<size_t>(i)].size();
    }
    TQuestion& added = bank.emplace_back(text, n, answerBytes);
    for (int32_t i = 0; i < n; ++i) added.AddAnswer(answers[static_cast<size_t>(i)]);
    const int separatorLine = reader.Line();
    reader.ReadLine(&rest);
    reporter.SeparatorRead(separatorLine, rest);
  }
  return bank;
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
  Records.back().Answers.push_back(line);
  if (missing) ++Records.back().MissingAnswers;
}

void TBankTrace::SeparatorRead(int line, std::string_view text) {
  Records.back().Separator = line;
  if (!IsBlankText(text)) {
    FilledSeparators.push_back({line, std::string(text.substr(0, kTracedTextLength))});
  }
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
