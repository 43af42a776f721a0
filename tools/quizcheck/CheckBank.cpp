#include "tools/quizcheck/CheckBank.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <span>
#include <utility>

#include "platform/TextBytes.h"
#include "kit/bank/LoadBank.h"
#include "kit/bank/TestRun.h"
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
constexpr char kCtrlZ[] =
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

// Checks one bank: reads it once with the runner's reader and its trace, and turns what
// the trace and the questions show into findings. Owns the trace; the bytes, the file
// name and the findings belong to the caller.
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
    const TBank bank = LoadBank(bytes, &trace_);
    data_ = bytes.substr(0, static_cast<size_t>(trace_.DataEnd));
    linesAsWritten_ = true;
    Report(bank, first);
  }

  // Check for bytes read in place, which leaves no lines as written: false, with nothing
  // appended, when a record needs them to name its mistake.
  bool CheckInPlace(std::string&& bytes) {
    const size_t first = findings_->size();
    const std::optional<TTextEncoding> encoding = CheckEncoding(file_, bytes, '\n', findings_);
    if (!encoding) return true;
    encoding_ = *encoding;
    const TBank bank = LoadBank(std::move(bytes), &trace_);
    Report(bank, first);
    if (!unusual_.empty()) {
      findings_->erase(findings_->begin() + static_cast<std::ptrdiff_t>(first), findings_->end());
      return false;
    }
    return true;
  }

 private:
  // Everything but the encoding, from what the reader made of the bytes; the findings
  // from `first` on are this bank's.
  void Report(const TBank& bank, size_t first) {
    const int32_t questions = static_cast<int32_t>(bank.size());
    Add(1, TLevel::Note,
        "вопросов: " + std::to_string(questions) + "; кодировка: " + EncodingName(encoding_));
    if (questions == 0) Add(1, TLevel::Error, kNoQuestions);
    if (questions > 0 && questions < kRunLength) {
      Add(1, TLevel::Note,
          "вопросов меньше " + std::to_string(kRunLength) +
              ": в одном прогоне теста вопросы будут повторяться");
    }
    const size_t fromRecords = findings_->size();
    CheckStop();
    // Cut lines, NULs and a Ctrl-Z stand where they stand, whatever the records do.
    const size_t fromLines = findings_->size();
    CheckLines();
    const size_t toLines = findings_->size();
    CheckRecords(bank);
    CheckSeparators();
    // Read in place, the lines as written are gone: a record that is not written the
    // usual way makes the whole check decline.
    if (linesAsWritten_) FindMistakes(bank);
    LeaveOutWhatMistakesCaused(fromRecords, fromLines, toLines);
    std::stable_sort(findings_->begin() + static_cast<std::ptrdiff_t>(first), findings_->end(),
                     [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });
  }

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

  void CheckStop() {
    const std::string lost = LostFrom(trace_.StopQuestionLine);
    switch (trace_.Stop) {
      case TLoadStop::NoCount:
        if (trace_.StopQuestionEmpty) {
          // After a filled separator the empty line is the real separator, read late
          // because the count was too small: that is what to mend, not the empty line.
          const bool countTooSmall =
              !trace_.Records.empty() && !trace_.FilledSeparators.empty() &&
              trace_.FilledSeparators.back().Line == trace_.Records.back().Separator;
          Add(trace_.StopQuestionLine, TLevel::Error,
              countTooSmall ? kEmptyInsteadOfQuestion : kExtraEmptyLine);
        } else {
          Add(trace_.StopLine, TLevel::Error,
              "вместо числа ответов " + QuotedStart(trace_.StopFound) + lost);
        }
        break;
      case TLoadStop::NegativeCount:
        Add(trace_.StopLine, TLevel::Error,
            "отрицательное число ответов " + QuotedStart(trace_.StopFound) + lost);
        break;
      case TLoadStop::CountTooLarge:
        Add(trace_.StopLine, TLevel::Error,
            "число ответов " + QuotedStart(trace_.StopFound) + " больше " +
                std::to_string(kMaxAnswerCount) + lost);
        break;
      case TLoadStop::EndOfData:
        // Blank lines at the end of the file are no question.
        if (trace_.StopQuestionLine != 0 && !IsBlankText(trace_.StopQuestion)) {
          Add(trace_.StopQuestionLine, TLevel::Error,
              "после вопроса " + QuotedStart(trace_.StopQuestion) +
                  " файл кончается без числа ответов: этот вопрос не попадёт в тест");
        }
        break;
    }
  }

  void CheckLines() {
    if (trace_.CtrlZLine != 0 && trace_.TextAfterCtrlZ) {
      Add(trace_.CtrlZLine, TLevel::Error, kCtrlZ);
    }
    const bool utf8 = encoding_ == TTextEncoding::Utf8;
    const std::string limit = std::to_string(kMaxReadLength - 1);
    const std::string taken = std::to_string(kMaxReadLength);
    const std::string cut =
        utf8 ? "строка длиннее " + limit +
                   " байт (в UTF-8 русская буква занимает 2 байта): программа прочтёт первые " +
                   taken +
                   " байта как одну строку, а остаток — как следующую, и записи "
                   "собьются; сократите строку"
             : "строка длиннее " + limit + " знаков: программа прочтёт первые " + taken +
                   " знака как одну строку, а остаток — как следующую, и записи собьются; "
                   "сократите строку";
    for (const int line : trace_.CutLines) Add(line, TLevel::Error, cut);
    for (const int line : trace_.NulLines) Add(line, TLevel::Warning, kNul);
  }

  void CheckRecords(const TBank& bank) {
    CheckRepeatedRecords(bank);
    for (size_t q = 0; q < bank.size(); ++q) {
      const TQuestion& question = bank[q];
      const TRecordLines& lines = trace_.Records[q];
      const TAnswerLines answerLines = trace_.Answers(q);
      const int32_t count = question.AnswerCount();
      TRecordTexts texts;
      const size_t got = question.TextsInto(texts);
      if (lines.MissingAnswers == 0 && !PlainRecord(texts, q, count)) unusual_.push_back(q);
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
                std::to_string(kSlotCount) + ": " + hidden);
      }
      if (lines.MissingAnswers > 0) {
        Add(lines.Count, TLevel::Warning,
            "файл кончается раньше, чем идут все ответы: не хватает " +
                std::to_string(lines.MissingAnswers) + " из " + std::to_string(count) +
                ", они будут пустыми");
      }
      CheckAnswers(onScreen.first(static_cast<size_t>(
                       std::clamp(count - lines.MissingAnswers, 0, kSlotCount))),
                   answerLines);
      if (questionCheck_) {
        questionCheck_->Check(texts[0], onScreen, lines, answerLines, encoding_, add_);
      }
    }
  }

  void CheckRepeatedRecords(const TBank& bank) {
    for (const TRepeat& repeat : FindRepeatedRecords(bank)) {
      Add(trace_.Records[repeat.Later].Question, TLevel::Warning,
          "вопрос " + Quoted(bank[repeat.Later].Text()) + " с теми же ответами уже есть в строке " +
              std::to_string(trace_.Records[repeat.Earlier].Question));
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
      // Answers of one length are common ("Москва", "Казань"): their first bytes tell
      // most apart without a call.
      size_t earlier = 0;
      while (earlier < a && (answers[earlier].size() != answer.size() ||
                             answers[earlier][0] != answer[0] || answers[earlier] != answer)) {
        ++earlier;
      }
      if (earlier == a) continue;
      const std::string where = std::to_string(answerLines[earlier]);
      Add(line, TLevel::Warning,
          earlier == 0
              ? "ответ " + Quoted(answer) + " совпадает с верным ответом (строка " + where +
                    "): ученик не сможет их различить"
              : "ответ " + Quoted(answer) + " повторяется (уже есть в строке " + where + ")");
    }
  }

  void CheckSeparators() {
    size_t record = 0;
    for (const TTracedText& separator : trace_.FilledSeparators) {
      while (record < trace_.Records.size() && trace_.Records[record].Separator != separator.Line) {
        ++record;
      }
      const std::string countLine = record < trace_.Records.size()
                                        ? "в строке " + std::to_string(trace_.Records[record].Count)
                                        : "выше";
      Add(separator.Line, TLevel::Warning,
          "на месте пустой строки-разделителя стоит " + QuotedStart(separator.Text) +
              ": программа пропустит эту строку; проверьте число ответов " + countLine);
    }
  }

  // A mistake in a record that puts the reading out of step, and the lines whose
  // findings only it caused: [From, To).
  struct TMistake {
    TFinding Finding;
    int From = 0;
    int To = INT_MAX;
    int LeftOut = 0;
  };

  // A line of the data as the reader counts lines, without its line end; found is false
  // past the last line.
  std::string_view LineText(int line, bool* found = nullptr) {
    if (lineStarts_.empty()) {
      lineStarts_.push_back(0);
      for (const char *p = data_.data(), *end = data_.data() + data_.size();
           (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));) {
        ++p;
        lineStarts_.push_back(static_cast<size_t>(p - data_.data()));
      }
    }
    const bool exists =
        line >= 1 && static_cast<size_t>(line) <= lineStarts_.size() &&
        !(static_cast<size_t>(line) == lineStarts_.size() && lineStarts_.back() == data_.size());
    if (found) *found = exists;
    if (!exists) return {};
    const size_t start = lineStarts_[static_cast<size_t>(line) - 1];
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
    const TRecordLines& lines = trace_.Records[q];
    if (count < 1 || count > kSlotCount) return false;
    if (lines.Separator == lines.Count + count + 1) {
      if (!lines.SeparatorBlankAsWritten) return false;
    } else {
      // Nothing was read after the separator, which began in the last answer's line: the
      // data ended there.
      const bool endsInLastAnswer = q + 1 == trace_.Records.size() &&
                                    trace_.Stop == TLoadStop::EndOfData &&
                                    trace_.StopQuestionLine == 0 &&
                                    lines.Separator == lines.Count + count;
      if (!endsInLastAnswer) return false;
    }
    if (!trace_.Answers(q).InOrder()) return false;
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

  // What the pupil gets from a mistake in the record at index q; sets where its
  // consequences end.
  std::string Consequence(const TBank& bank, size_t q, TMistake* mistake) {
    for (size_t r = q + 1; r < bank.size(); ++r) {
      const TRecordLines& lines = trace_.Records[r];
      if (lines.Count == lines.Question + 1 && LineBlank(lines.Question - 1) &&
          RecordStartsAt(lines.Question)) {
        mistake->To = lines.Question;
        return "записи до строки " + std::to_string(lines.Question) +
               " прочтутся со сдвигом: ученик увидит в вопросах чужие строки";
      }
    }
    if (trace_.Stop != TLoadStop::EndOfData ||
        (trace_.StopQuestionLine != 0 && !IsBlankText(trace_.StopQuestion))) {
      return "записи дальше прочтутся со сдвигом, и на строке " + std::to_string(trace_.StopLine) +
             " загрузка остановится: все вопросы дальше не попадут в тест";
    }
    return "записи до конца файла прочтутся со сдвигом: ученик увидит в вопросах чужые строки";
  }

  // Only records not written the usual way can show a mistake of this kind.
  void FindMistakes(const TBank& bank) {
    int resume = 0;
    for (const size_t q : unusual_) {
      const TRecordLines& lines = trace_.Records[q];
      if (lines.Question < resume) continue;
      const int32_t count = bank[q].AnswerCount();
      const int firstAnswer = lines.Count + 1;
      TMistake mistake;
      mistake.From = lines.Count;
      std::string text;
      const std::string_view zero = count == 0 || count > kSlotCount
                                        ? LeadingZeroCount(LineText(lines.Count), count)
                                        : std::string_view();
      const std::string declared =
          "объявлено " + CountWord(count, "ответ", "ответа", "ответов") + ", а написано ";
      if (!zero.empty()) {
        text = "число с нулём впереди («" + std::string(zero) +
               "») читается как восьмеричное: программа прочтёт " +
               CountWord(count, "ответ", "ответа", "ответов") + ", ";
        mistake.Finding.Line = lines.Count;
        if (LineBlank(lines.Separator) && AnswersWritten(firstAnswer) == count) {
          // Read in step: only this record suffers.
          mistake.To = lines.Count + 1;
          text += count == 0 ? "и вопрос останется без ответов: выпав в тесте, он не даст идти "
                               "дальше; уберите ноль впереди"
                             : "и лишние из них не будут показаны; уберите ноль впереди";
          mistake.Finding = {file_, mistake.Finding.Line, TLevel::Error, std::move(text)};
          mistakes_.push_back(std::move(mistake));
          continue;
        }
      } else if (const int written = AnswersWritten(firstAnswer);
                 count > 0 && written < count && RecordStartsAt(firstAnswer + written + 1)) {
        text = declared + std::to_string(written) +
               ": программа возьмёт пустую строку-разделитель и следующий вопрос " +
               Quoted(LineText(firstAnswer + written + 1)) + " за ответы, ";
        mistake.Finding.Line = lines.Count;
      } else if (!LineBlank(lines.Separator)) {
        const std::string_view next = LineText(lines.Separator);
        if (RecordStartsAt(lines.Separator)) {
          text = "нет пустой строки после ответов: программа примет следующий вопрос " +
                 Quoted(next) + " за разделитель, ";
          mistake.Finding.Line = lines.Separator - 1;
          mistake.From = lines.Separator;
        } else {
          const int written = AnswersWritten(firstAnswer);
          if (written <= count || !LineBlank(firstAnswer + written)) continue;
          text = declared + std::to_string(written) + ": программа примет ответ " + Quoted(next) +
                 " за разделитель, ";
          mistake.Finding.Line = lines.Count;
        }
      } else {
        continue;
      }
      text += Consequence(bank, q, &mistake);
      text += !zero.empty() ? "; уберите ноль впереди"
              : mistake.From == lines.Separator ? "; вставьте пустую строку после этой строки"
                                                : "; исправьте число ответов";
      mistake.Finding = {file_, mistake.Finding.Line, TLevel::Error, std::move(text)};
      resume = mistake.To;
      mistakes_.push_back(std::move(mistake));
    }
  }

  void LeaveOutWhatMistakesCaused(size_t fromRecords, size_t fromLines, size_t toLines) {
    if (mistakes_.empty()) return;
    size_t kept = fromRecords;
    for (size_t i = fromRecords; i < findings_->size(); ++i) {
      TFinding& finding = (*findings_)[i];
      TMistake* cause = nullptr;
      const bool ofLines = i >= fromLines && i < toLines;
      if (!ofLines)
        for (TMistake& mistake : mistakes_) {
          if (finding.Line >= mistake.From && finding.Line < mistake.To) cause = &mistake;
        }
      if (cause && finding.Level != TLevel::Note) {
        ++cause->LeftOut;
        continue;
      }
      if (kept != i) (*findings_)[kept] = std::move(finding);
      ++kept;
    }
    findings_->resize(kept);
    for (TMistake& mistake : mistakes_) {
      const int line = mistake.Finding.Line;
      findings_->push_back(std::move(mistake.Finding));
      if (mistake.LeftOut > 0) {
        Add(line, TLevel::Note,
            "пропущено замечаний, вызванных этой же ошибкой: " + std::to_string(mistake.LeftOut));
      }
    }
  }

  const std::string& file_;
  std::vector<TFinding>* findings_;
  TQuestionCheck* questionCheck_;
  const TAddFinding add_ = [this](int line, TLevel level, std::string text) {
    Add(line, level, std::move(text));
  };
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
  TBankTrace trace_;
  std::string_view data_;  // the bytes the reader read, up to the first Ctrl-Z; none in place
  bool linesAsWritten_ = false;  // data_ holds them: the check is not in place
  std::vector<size_t> lineStarts_;  // made when a record must be looked at as written
  std::vector<TMistake> mistakes_;
  // Records read without the data ending, but not written the usual way: see PlainRecord.
  std::vector<size_t> unusual_;
};

}  // namespace

void CheckBank(const std::string& file, std::string_view bytes, std::vector<TFinding>* findings,
               TQuestionCheck* questionCheck) {
  TBankChecker(file, findings, questionCheck).Check(bytes);
}

bool CheckBankInPlace(const std::string& file, std::string&& bytes,
                      std::vector<TFinding>* findings, TQuestionCheck* questionCheck) {
  return TBankChecker(file, findings, questionCheck).CheckInPlace(std::move(bytes));
}
