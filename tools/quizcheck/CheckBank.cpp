// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/CheckBank.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <utility>

#include "kit/bank/LoadBank.h"
#include "kit/bank/TestRun.h"
#include "platform/TextBytes.h"
#include "tools/quizcheck/CheckEncoding.h"
#include "tools/quizcheck/RepeatedRecords.h"

namespace {

constexpr char kExtraEmptyLine[] =
    "лишняя пустая строка между вопросами: программа прочтёт её как вопрос без текста, не "
    "найдёт за ней числа ответов и остановит загрузку — все следующие вопросы не попадут в "
    "тест; удалите эту строку";
constexpr char kNoAnswers[] =
    "у вопроса нет ответов (число ответов 0): выпав в тесте, он не даст идти дальше — "
    "ответить будет нечем";
constexpr char kCtrlZEndsFile[] =
    "символ Ctrl-Z (0x1A) — для программы конец файла: всё, что после него, не будет "
    "прочитано; удалите этот символ";
constexpr char kNul[] = "в строке есть байт NUL (0x00): текст строки после него пропадёт";
constexpr char kEmptyQuestion[] =
    "пустой текст вопроса (если перед ним лишняя пустая строка, записи дальше читаются со "
    "сдвигом)";
constexpr char kEmptyAnswer[] = "пустая строка ответа: на экране будет пустой вариант ответа";
constexpr char kEmptyInsteadOfQuestion[] =
    "пустая строка на месте вопроса: программа не найдёт за ней числа ответов и остановит "
    "загрузку — все следующие вопросы не попадут в тест; проверьте число ответов выше";
constexpr char kNoQuestions[] =
    "в банке нет ни одного вопроса, который программа сможет прочитать: этот тест пройти "
    "нельзя";

// A record's question text and its answers that have a place on screen.
using TRecordTexts = std::array<std::string_view, kSlotCount + 1>;

// What a stop costs, added to every text that tells where loading stops.
std::string LostFrom(int questionLine) {
  return " — загрузка остановится здесь: вопрос строки " + std::to_string(questionLine) +
         " и все следующие не попадут в тест";
}

// One reading of the bank by the runner's own reader: the first is the runner's; each
// other one begins on the line where the check takes up the file again after a mistake
// that put the reading out of step. Line numbers are the file's.
struct TReading {
  TBank Bank;
  TBankTrace Trace;
};

// A trace of bytes that begin on line `first` of the file, renumbered as the file's.
void ShiftLines(TBankTrace* trace, int first) {
  const int by = first - 1;
  if (by == 0) return;
  for (TRecordLines& lines : trace->Records) {
    lines.Question += by;
    lines.Count += by;
    lines.Separator += by;
  }
  for (int& line : trace->AnswerLines) line += by;
  for (int& line : trace->CutLines) line += by;
  for (int& line : trace->NulLines) line += by;
  for (TTracedText& separator : trace->FilledSeparators) separator.Line += by;
  trace->StopLine += by;
  if (trace->StopQuestionLine != 0) trace->StopQuestionLine += by;
}

// After this many fresh readings the check gives up on the rest: each reads the rest of
// the file again, and a file of nothing but mistakes needs no more to be mended.
constexpr int kMaxReadings = 16;
// The bytes a reading after a mistake reads first: enough for a few thousand records.
constexpr size_t kFirstWindow = 256 * 1024;
// How far the check looks for the reading to come back in step after a mistake.
constexpr size_t kLookAhead = 1000;

// Checks one bank: reads it with the runner's reader and its trace, and turns what the
// trace and the questions show into findings, the lines as written at hand. After a
// mistake that puts the reading out of step, takes the file up again on the next line
// that can begin a record, as a compiler goes on after an error. Owns the readings; the
// bytes, the file name and the findings belong to the caller.
class TBankChecker {
 public:
  TBankChecker(const std::string& file, std::vector<TFinding>* findings,
               TQuestionCheck* questionCheck)
      : file_(file), findings_(findings), questionCheck_(questionCheck) {}

  void Check(std::string_view bytes) {
    const size_t first = findings_->size();
    const std::optional<TTextEncoding> encoding = CheckEncoding(file_, bytes, '\n', findings_);
    if (!encoding) return;
    encoding_ = *encoding;
    TReading& runner = readings_.emplace_back();
    runner.Bank = LoadBank(bytes, &runner.Trace);
    data_ = bytes.substr(0, static_cast<size_t>(runner.Trace.DataEnd));
    const int32_t questions = static_cast<int32_t>(runner.Bank.size());
    Add(1, TLevel::Note,
        "вопросов: " + std::to_string(questions) + "; кодировка: " + EncodingName(encoding_));
    if (questions == 0) Add(1, TLevel::Error, kNoQuestions);
    if (questions > 0 && questions < kRunLength) {
      Add(1, TLevel::Note,
          "вопросов меньше " + std::to_string(kRunLength) +
              ": в одном прогоне теста вопросы будут повторяться");
    }
    if (runner.Trace.CtrlZLine != 0 && runner.Trace.TextAfterCtrlZ) {
      Add(runner.Trace.CtrlZLine, TLevel::Error, kCtrlZEndsFile);
    }
    CheckReadings();
    CheckRepeatedRecords();
    NoteWhereTheRunnerStops(runner.Trace, questions);
    std::stable_sort(findings_->begin() + static_cast<std::ptrdiff_t>(first), findings_->end(),
                     [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });
  }

 private:
  // A mistake in a record that puts the reading out of step.
  struct TMistake {
    TFinding Finding;
    int From = 0;    // the record's findings from this line on are the mistake's own
    int Resume = 0;  // where the check takes the file up again; 0 when the reading stays in step
  };

  // A record checked in step, for finding repeats over all readings.
  struct TKeptRecord {
    const TQuestion* Question = nullptr;
    int Line = 0;
  };

  void Add(int line, TLevel level, std::string text) {
    findings_->push_back({file_, line, level, std::move(text)});
  }

  std::string Quoted(std::string_view bytes, bool cut = false) const {
    return Quote(bytes, encoding_, cut);
  }

  // A text the trace holds only the start of.
  std::string QuotedStart(std::string_view bytes) const {
    return Quoted(bytes, bytes.size() >= kTracedTextLength);
  }

  // Every reading in turn, from where the one before took the file up again.
  void CheckReadings() {
    size_t reading = 0;
    size_t record = 0;
    int from = 1;
    for (;;) {
      const int resume = CheckFrom(reading, record, from);
      if (resume == 0) return;
      from = resume;
      // The reading may have come back in step on that very line by itself.
      if (const std::optional<size_t> inStep = RecordBeginningAt(readings_[reading], resume)) {
        record = *inStep;
        continue;
      }
      if (readings_.size() == kMaxReadings) {
        Add(resume, TLevel::Note,
            "дальше файл не проверен: в нём слишком много ошибок, сбивающих чтение; "
            "исправьте названные и проверьте снова");
        return;
      }
      bool found = false;
      const size_t start = LineStart(resume, &found);
      if (!found) return;
      ReadFrom(resume, data_.substr(start));
      reading = readings_.size() - 1;
      record = 0;
    }
  }

  // Reads the rest of the data from a line on. A reading after a mistake mostly stops
  // again soon: the first few lines are read first, and that reading is kept when it
  // stopped well before their end, where every read is what a reading of the whole rest
  // would make; else the whole rest is read.
  void ReadFrom(int line, std::string_view rest) {
    const size_t windowEnd = rest.size() > kFirstWindow ? rest.rfind('\n', kFirstWindow) : 0;
    if (windowEnd != 0 && windowEnd != std::string_view::npos) {
      const std::string_view window = rest.substr(0, windowEnd + 1);
      const int lastLine = line + static_cast<int>(std::count(window.begin(), window.end(), '\n'));
      TReading& first = readings_.emplace_back();
      first.Bank = LoadBank(window, &first.Trace);
      ShiftLines(&first.Trace, line);
      if (first.Trace.Stop != TLoadStop::EndOfData && first.Trace.StopLine < lastLine - 1) return;
      readings_.pop_back();
    }
    TReading& next = readings_.emplace_back();
    next.Bank = LoadBank(rest, &next.Trace);
    ShiftLines(&next.Trace, line);
  }

  // The index of the reading's record whose question was read from the start of this
  // line, as a fresh reading from there reads it.
  static std::optional<size_t> RecordBeginningAt(const TReading& reading, int line) {
    const std::vector<TRecordLines>& records = reading.Trace.Records;
    const auto at = std::lower_bound(
        records.begin(), records.end(), line,
        [](const TRecordLines& lines, int wanted) { return lines.Question < wanted; });
    if (at == records.end() || at->Question != line) return std::nullopt;
    // A separator read that ended in the line before: it took that line's line end.
    if (at != records.begin() && std::prev(at)->Separator >= line) return std::nullopt;
    return static_cast<size_t>(at - records.begin());
  }

  // Checks the records of one reading from `record` on, and then where it stops, up to
  // the first mistake that puts it out of step: returns the line to take the file up
  // again from, 0 when there is none. Every line before `from` is checked already.
  int CheckFrom(size_t index, size_t record, int from) {
    const TReading& reading = readings_[index];
    trace_ = &reading.Trace;
    const size_t passStart = findings_->size();
    const std::vector<int>& cutLines = trace_->CutLines;
    const auto firstCut = std::lower_bound(cutLines.begin(), cutLines.end(), from);
    const int cut = firstCut == cutLines.end() ? 0 : *firstCut;
    for (size_t q = record; q < reading.Bank.size(); ++q) {
      const TRecordLines& lines = trace_->Records[q];
      // A cut line puts the reading out of step from there on.
      if (cut != 0 && cut <= lines.Separator) return EndPass(passStart, from, cut, Resync(cut));
      const size_t recordStart = findings_->size();
      if (CheckRecord(reading.Bank, q)) {
        kept_.push_back({&reading.Bank[q], lines.Question});
        continue;
      }
      std::optional<TMistake> mistake = FindMistake(reading.Bank, q);
      if (!mistake) {
        kept_.push_back({&reading.Bank[q], lines.Question});
        continue;
      }
      if (mistake->Resume == 0) {
        // In step, only this record suffers: what its count line says is the mistake.
        size_t kept = recordStart;
        for (size_t i = recordStart; i < findings_->size(); ++i) {
          if ((*findings_)[i].Line == mistake->From) continue;
          if (kept != i) (*findings_)[kept] = std::move((*findings_)[i]);
          ++kept;
        }
        findings_->resize(kept);
        findings_->push_back(std::move(mistake->Finding));
        continue;
      }
      const int resume = std::max(mistake->Resume, 0);
      const int mistakeFrom = mistake->From;
      findings_->push_back(std::move(mistake->Finding));
      return EndPass(passStart, from, mistakeFrom, resume, findings_->size() - 1);
    }
    if (cut != 0) return EndPass(passStart, from, cut, Resync(cut));
    CheckStop();
    EmitLines(from, 0);
    return ResumeAfterStop(from);
  }

  // Ends a pass at a mistake whose own findings begin at line `mistakeFrom`: what the
  // reading made of the lines from there on only repeats it, but for the lines' own
  // findings, and the finding at `keep`.
  int EndPass(size_t passStart, int from, int mistakeFrom, int resume, size_t keep = SIZE_MAX) {
    size_t kept = passStart;
    for (size_t i = passStart; i < findings_->size(); ++i) {
      if (i != keep && (*findings_)[i].Line >= mistakeFrom) continue;
      if (kept != i) (*findings_)[kept] = std::move((*findings_)[i]);
      ++kept;
    }
    findings_->resize(kept);
    EmitLines(from, resume);
    return resume;
  }

  // The findings of lines themselves, in [from, to) (to the end when to is 0): they
  // stand whatever the records do.
  void EmitLines(int from, int to) {
    const bool utf8 = encoding_ == TTextEncoding::Utf8;
    const std::string limit = std::to_string(kMaxReadLength - 1);
    const std::string cut =
        utf8
            ? "строка длиннее " + limit +
                  " байт (в UTF-8 русская буква занимает 2 байта): программа читает строку "
                  "целиком, только если в ней не больше " +
                  limit +
                  " байт, а остаток более длинной прочтёт как следующую строку, и записи "
                  "собьются; сократите строку"
            : "строка длиннее " + limit +
                  " знаков: программа читает строку целиком, только если в ней не больше " + limit +
                  " знаков, а остаток более длинной прочтёт как следующую строку, и записи "
                  "собьются; сократите строку";
    const auto addInRange = [&](const std::vector<int>& lines, TLevel level,
                                const std::string& text) {
      // A line cut twice is named once.
      for (auto line = std::lower_bound(lines.begin(), lines.end(), from);
           line != lines.end() && (to == 0 || *line < to); ++line) {
        if (line == lines.begin() || line[-1] != *line) Add(*line, level, text);
      }
    };
    addInRange(trace_->CutLines, TLevel::Error, cut);
    addInRange(trace_->NulLines, TLevel::Warning, kNul);
  }

  void CheckStop() {
    const TBankTrace& trace = *trace_;
    const std::string lost = LostFrom(trace.StopQuestionLine);
    switch (trace.Stop) {
      case TLoadStop::NoCount:
        if (trace.StopQuestionEmpty) {
          // After a filled separator the empty line is the real separator, read late
          // because the count was too small: that is what to mend, not the empty line.
          const bool countTooSmall =
              !trace.Records.empty() && !trace.FilledSeparators.empty() &&
              trace.FilledSeparators.back().Line == trace.Records.back().Separator;
          Add(trace.StopQuestionLine, TLevel::Error,
              countTooSmall ? kEmptyInsteadOfQuestion : kExtraEmptyLine);
        } else {
          Add(trace.StopLine, TLevel::Error,
              "вместо числа ответов " + QuotedStart(trace.StopFound) + lost);
        }
        break;
      case TLoadStop::NegativeCount:
        Add(trace.StopLine, TLevel::Error,
            "отрицательное число ответов " + QuotedStart(trace.StopFound) + lost);
        break;
      case TLoadStop::CountTooLarge:
        Add(trace.StopLine, TLevel::Error,
            "число ответов " + QuotedStart(trace.StopFound) + " больше " +
                std::to_string(kMaxAnswerCount) + lost);
        break;
      case TLoadStop::EndOfData:
        // Blank lines at the end of the file are no question.
        if (trace.StopQuestionLine != 0 && !IsBlankText(trace.StopQuestion)) {
          Add(trace.StopQuestionLine, TLevel::Error,
              "после вопроса " + QuotedStart(trace.StopQuestion) +
                  " файл кончается без числа ответов: этот вопрос не попадёт в тест");
        }
        break;
    }
  }

  // Where the check takes the file up again after the reading stopped; 0 at its end.
  int ResumeAfterStop(int from) {
    const TBankTrace& trace = *trace_;
    switch (trace.Stop) {
      case TLoadStop::NoCount:
        return Resync(std::max(trace.StopQuestionLine, from));
      case TLoadStop::NegativeCount:
      case TLoadStop::CountTooLarge:
        return Resync(std::max(trace.StopLine, from));
      case TLoadStop::EndOfData:
        break;
    }
    return 0;
  }

  // Where the test's questions end when the check went on past the runner's stop.
  void NoteWhereTheRunnerStops(const TBankTrace& runner, int32_t questions) {
    if (readings_.size() < 2) return;
    const bool stops = runner.Stop != TLoadStop::EndOfData ||
                       (runner.StopQuestionLine != 0 && !IsBlankText(runner.StopQuestion));
    if (!stops) return;
    Add(1, TLevel::Note,
        "программа тестирования остановит загрузку на строке " + std::to_string(runner.StopLine) +
            ", и в тест попадёт " + CountWord(questions, "вопрос", "вопроса", "вопросов") +
            "; после каждой ошибки, сбивающей чтение, проверка идёт дальше со следующего "
            "вопроса");
  }

  // Checks one record; true when it is written in the usual way.
  bool CheckRecord(const TBank& bank, size_t q) {
    const TQuestion& question = bank[q];
    const TRecordLines& lines = trace_->Records[q];
    const TAnswerLines answerLines = trace_->Answers(q);
    const int32_t count = question.AnswerCount();
    TRecordTexts texts;
    const size_t got = question.TextsInto(texts);
    const std::span<const std::string_view> onScreen = std::span(texts).subspan(1, got - 1);
    if (texts[0].empty()) Add(lines.Question, TLevel::Warning, kEmptyQuestion);
    if (count == 0) Add(lines.Count, TLevel::Error, kNoAnswers);
    if (count > kSlotCount) {
      const std::string hidden = count == kSlotCount + 1
                                     ? "ответ " + std::to_string(count) + " не будет показан"
                                     : "ответы " + std::to_string(kSlotCount + 1) + "–" +
                                           std::to_string(count) + " не будут показаны";
      Add(lines.Count, TLevel::Warning,
          "ответов " + std::to_string(count) + ", а на экране мест только для " +
              std::to_string(kSlotCount) + ": " + hidden + "; оставьте не больше " +
              std::to_string(kSlotCount) + " ответов и исправьте число");
    }
    if (lines.MissingAnswers > 0) {
      Add(lines.Count, TLevel::Warning,
          "файл кончается раньше, чем идут все ответы: не хватает " +
              std::to_string(lines.MissingAnswers) + " из " + std::to_string(count) +
              ", они будут пустыми");
    }
    CheckAnswers(onScreen.first(
                     static_cast<size_t>(std::clamp(count - lines.MissingAnswers, 0, kSlotCount))),
                 answerLines);
    if (questionCheck_) {
      questionCheck_->Check(texts[0], onScreen, lines, answerLines, encoding_, add_);
    }
    CheckSeparator(lines);
    return lines.MissingAnswers > 0 || PlainRecord(texts, q, count);
  }

  void CheckRepeatedRecords() {
    std::vector<const TQuestion*> records;
    records.reserve(kept_.size());
    for (const TKeptRecord& record : kept_) records.push_back(record.Question);
    for (const TRepeat& repeat : FindRepeatedRecords(records)) {
      Add(kept_[repeat.Later].Line, TLevel::Warning,
          "вопрос " + Quoted(records[repeat.Later]->Text()) +
              " с теми же ответами уже есть в строке " +
              std::to_string(kept_[repeat.Earlier].Line));
    }
  }

  // Only the answers on screen, those read from the file: the rest are never seen, and a
  // count read out of step would flood the list with lines that are no answers at all.
  void CheckAnswers(std::span<const std::string_view> answers, const TAnswerLines& answerLines) {
    for (size_t a = 0; a < answers.size(); ++a) {
      const std::string_view answer = answers[a];
      const int line = answerLines[a];
      if (answer.empty()) {
        Add(line, TLevel::Warning, kEmptyAnswer);
        continue;
      }
      size_t earlier = 0;
      while (earlier < a && answers[earlier] != answer) ++earlier;
      if (earlier == a) continue;
      const std::string where = std::to_string(answerLines[earlier]);
      Add(line, TLevel::Warning,
          earlier == 0
              ? "ответ " + Quoted(answer) + " совпадает с верным ответом (строка " + where +
                    "): ученик не сможет их различить"
              : "ответ " + Quoted(answer) + " повторяется (уже есть в строке " + where + ")");
    }
  }

  void CheckSeparator(const TRecordLines& lines) {
    if (lines.SeparatorBlankAsWritten) return;
    const std::vector<TTracedText>& filled = trace_->FilledSeparators;
    const auto at = std::lower_bound(
        filled.begin(), filled.end(), lines.Separator,
        [](const TTracedText& separator, int line) { return separator.Line < line; });
    if (at == filled.end() || at->Line != lines.Separator) return;
    Add(at->Line, TLevel::Warning,
        "на месте пустой строки-разделителя стоит " + QuotedStart(at->Text) +
            ": программа пропустит эту строку; проверьте число ответов в строке " +
            std::to_string(lines.Count));
  }

  // Where a line of the data begins; found is false past the last line.
  size_t LineStart(int line, bool* found) {
    if (lineStarts_.empty()) {
      lineStarts_.push_back(0);
      for (const char *p = data_.data(), *end = data_.data() + data_.size();
           (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));) {
        ++p;
        lineStarts_.push_back(static_cast<size_t>(p - data_.data()));
      }
    }
    *found =
        line >= 1 && static_cast<size_t>(line) <= lineStarts_.size() &&
        !(static_cast<size_t>(line) == lineStarts_.size() && lineStarts_.back() == data_.size());
    return *found ? lineStarts_[static_cast<size_t>(line) - 1] : data_.size();
  }

  // A line of the data as the reader counts lines, without its line end; found is false
  // past the last line.
  std::string_view LineText(int line, bool* found = nullptr) {
    bool exists = false;
    const size_t start = LineStart(line, &exists);
    if (found) *found = exists;
    if (!exists) return {};
    const size_t end = static_cast<size_t>(line) < lineStarts_.size()
                           ? lineStarts_[static_cast<size_t>(line)] - 1
                           : data_.size();
    std::string_view text = data_.substr(start, end - start);
    while (text.ends_with('\r')) text.remove_suffix(1);
    return text;
  }

  bool LineBlank(int line) { return IsBlankText(LineText(line)); }

  // A record as written in the usual way, whose answers and blank separator sit in the
  // lines the reader took them from: no mistake of its count can show in it. The last
  // record may end the file in its last answer's line, without a line end. Tells so from
  // the trace alone.
  bool PlainRecord(const TRecordTexts& texts, size_t q, int32_t count) const {
    const TBankTrace& trace = *trace_;
    const TRecordLines& lines = trace.Records[q];
    if (count < 1 || count > kSlotCount) return false;
    if (lines.Separator == lines.Count + count + 1) {
      if (!lines.SeparatorBlankAsWritten) return false;
    } else {
      // Nothing was read after the separator, which began in the last answer's line: the
      // data ended there.
      const bool endsInLastAnswer =
          q + 1 == trace.Records.size() && trace.Stop == TLoadStop::EndOfData &&
          trace.StopQuestionLine == 0 && lines.Separator == lines.Count + count;
      if (!endsInLastAnswer) return false;
    }
    if (!trace.Answers(q).InOrder()) return false;
    // Each answer read whole from its own line: a text not blank makes the line not blank.
    for (int32_t a = 1; a <= count; ++a) {
      if (IsBlankText(texts[static_cast<size_t>(a)])) return false;
    }
    return true;
  }

  // A whole decimal number from 1 to the reader's limit standing first on the line: a
  // count as authors write it.
  static int CountWritten(std::string_view text) {
    size_t i = text.find_first_not_of(" \t\r");
    if (i == std::string_view::npos || text[i] < '1' || text[i] > '9') return 0;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value = value * 10 + (text[i] - '0');
      if (value > kMaxAnswerCount) return 0;
    }
    return i == text.size() || text[i] == ' ' || text[i] == '\t' ? static_cast<int>(value) : 0;
  }

  // A whole record as authors write it starts at this line: a question, a count, that
  // many answers, then a blank line or the end.
  bool RecordStartsAt(int line) {
    bool found = false;
    if (IsBlankText(LineText(line, &found)) || !found) return false;
    const int count = CountWritten(LineText(line + 1));
    if (count == 0) return false;
    for (int a = 0; a < count; ++a) {
      if (IsBlankText(LineText(line + 2 + a, &found)) || !found) return false;
    }
    return LineBlank(line + 2 + count);
  }

  // A line that can begin a record, whatever follows its count: a text that is no
  // count itself, then a count as authors write it.
  bool CanBeginRecord(int line) {
    bool found = false;
    const std::string_view text = LineText(line, &found);
    return found && !IsBlankText(text) && CountWritten(text) == 0 &&
           CountWritten(LineText(line + 1)) != 0;
  }

  // The first line after `after` that can begin a record, after a blank line; 0 when
  // none does.
  int Resync(int after) {
    bool found = true;
    for (int line = after + 1; found; ++line) {
      const bool blank = IsBlankText(LineText(line - 1, &found));
      if (found && blank && CanBeginRecord(line)) return line;
    }
    return 0;
  }

  // Answers as written: the lines from the first answer up to a blank line.
  int AnswersWritten(int firstAnswer) {
    int written = 0;
    bool found = true;
    while (!IsBlankText(LineText(firstAnswer + written, &found)) && found) ++written;
    return written;
  }

  // The count as written when it starts with a 0 and another digit and reads
  // otherwise than the author meant; empty when not.
  std::string_view LeadingZeroCount(std::string_view text, int32_t read) {
    size_t i = text.find_first_not_of(" \t\r");
    if (i == std::string_view::npos) return {};
    const size_t start = i;
    if (text[i] == '+' || text[i] == '-') ++i;
    if (i + 1 >= text.size() || text[i] != '0' || text[i + 1] < '0' || text[i + 1] > '9') return {};
    int64_t meant = 0;
    size_t end = i;
    for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
      meant = std::min<int64_t>(meant * 10 + (text[end] - '0'), INT32_MAX);
    }
    return meant == read ? std::string_view() : text.substr(start, end - start);
  }

  // What the pupil gets from a mistake in the record at index q.
  std::string Consequence(const TBank& bank, size_t q) {
    const TBankTrace& trace = *trace_;
    const size_t last = std::min(bank.size(), q + 1 + kLookAhead);
    for (size_t r = q + 1; r < last; ++r) {
      const TRecordLines& lines = trace.Records[r];
      if (lines.Count == lines.Question + 1 && LineBlank(lines.Question - 1) &&
          RecordStartsAt(lines.Question)) {
        return "записи до строки " + std::to_string(lines.Question) +
               " прочтутся со сдвигом: ученик увидит в вопросах чужие строки";
      }
    }
    if (last == bank.size() &&
        (trace.Stop != TLoadStop::EndOfData ||
         (trace.StopQuestionLine != 0 && !IsBlankText(trace.StopQuestion)))) {
      return "записи дальше прочтутся со сдвигом, и на строке " + std::to_string(trace.StopLine) +
             " загрузка остановится: все вопросы дальше не попадут в тест";
    }
    return "записи дальше прочтутся со сдвигом: ученик увидит в вопросах чужие строки";
  }

  // The mistake of a record not written the usual way that puts the reading out of step
  // (or, read in step, misleads only itself), if it is one of those the check can name.
  std::optional<TMistake> FindMistake(const TBank& bank, size_t q) {
    const TRecordLines& lines = trace_->Records[q];
    const int32_t count = bank[q].AnswerCount();
    const int firstAnswer = lines.Count + 1;
    TMistake mistake;
    mistake.From = lines.Count;
    int line = lines.Count;
    std::string text;
    std::string advice;
    const std::string_view zero = count == 0 || count > kSlotCount
                                      ? LeadingZeroCount(LineText(lines.Count), count)
                                      : std::string_view();
    const std::string declared =
        "объявлено " + CountWord(count, "ответ", "ответа", "ответов") + ", а написано ";
    if (!zero.empty()) {
      text = "число с нулём впереди («" + std::string(zero) +
             "») читается как восьмеричное: программа прочтёт " +
             CountWord(count, "ответ", "ответа", "ответов") + ", ";
      if (LineBlank(lines.Separator) && AnswersWritten(firstAnswer) == count) {
        text += count == 0 ? "и вопрос останется без ответов: выпав в тесте, он не даст идти "
                             "дальше; уберите ноль впереди"
                           : "и лишние из них не будут показаны; уберите ноль впереди";
        mistake.Finding = {file_, line, TLevel::Error, std::move(text)};
        return mistake;
      }
      mistake.Resume = Resync(lines.Count);
      advice = "; уберите ноль впереди";
    } else if (const int written = AnswersWritten(firstAnswer);
               count > 0 && written < count && CanBeginRecord(firstAnswer + written + 1)) {
      text = declared + std::to_string(written) +
             ": программа возьмёт пустую строку-разделитель и следующий вопрос " +
             Quoted(LineText(firstAnswer + written + 1)) + " за ответы, ";
      mistake.Resume = firstAnswer + written + 1;
      advice = written == 0 ? "; напишите ответы после числа"
                            : "; напишите число ответов " + std::to_string(written);
    } else if (!LineBlank(lines.Separator)) {
      const std::string_view next = LineText(lines.Separator);
      if (RecordStartsAt(lines.Separator) || CanBeginRecord(lines.Separator)) {
        text = "нет пустой строки после ответов: программа примет следующий вопрос " +
               Quoted(next) + " за разделитель, ";
        line = lines.Separator - 1;
        mistake.From = lines.Separator;
        mistake.Resume = lines.Separator;
        advice = "; вставьте пустую строку после этой строки";
      } else {
        if (written <= count || !LineBlank(firstAnswer + written)) return std::nullopt;
        text = declared + std::to_string(written) + ": программа примет ответ " + Quoted(next) +
               " за разделитель, ";
        mistake.Resume = Resync(firstAnswer + written);
        if (written > kSlotCount) {
          // Writing the count of all of them would only hide the last ones.
          const int extra = written - kSlotCount;
          advice =
              "; в вопросе может быть не больше " + std::to_string(kSlotCount) +
              " ответов: удалите " +
              CountWord(extra, "неверный ответ", "неверных ответа", "неверных ответов") +
              " из строк " + std::to_string(firstAnswer + 1) + "–" +
              std::to_string(firstAnswer + written - 1) +
              (count == kSlotCount ? ""
                                   : " и напишите число ответов " + std::to_string(kSlotCount));
        } else {
          advice = "; напишите число ответов " + std::to_string(written);
        }
      }
    } else {
      return std::nullopt;
    }
    if (mistake.Resume == 0) mistake.Resume = -1;
    text += Consequence(bank, q) + advice;
    mistake.Finding = {file_, line, TLevel::Error, std::move(text)};
    return mistake;
  }

  const std::string& file_;
  std::vector<TFinding>* findings_;
  TQuestionCheck* questionCheck_;
  const TAddFinding add_ = [this](int line, TLevel level, std::string text) {
    Add(line, level, std::move(text));
  };
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
  std::deque<TReading> readings_;      // the runner's first
  const TBankTrace* trace_ = nullptr;  // of the reading being checked
  std::string_view data_;              // the bytes the reader reads, up to the first Ctrl-Z
  std::vector<size_t> lineStarts_;     // made when a record must be looked at as written
  std::vector<TKeptRecord> kept_;
};

}  // namespace

void CheckBank(const std::string& file, std::string_view bytes, std::vector<TFinding>* findings,
               TQuestionCheck* questionCheck) {
  TBankChecker(file, findings, questionCheck).Check(bytes);
}
