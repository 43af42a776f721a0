#include "tools/quizcheck/CheckBank.h"

#include <algorithm>
#include <utility>

#include "runner/bank/LoadBank.h"
#include "runner/bank/TestRun.h"
#include "tools/quizcheck/CheckEncoding.h"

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

// The wrong answers in an order of their own, for comparing two records.
std::vector<std::string_view> SortedWrongAnswers(const TQuestion& question) {
  std::vector<std::string_view> answers;
  for (int32_t a = 1; a < question.AnswerCount(); ++a) answers.push_back(question.Answer(a));
  std::sort(answers.begin(), answers.end());
  return answers;
}

// Same text, same correct answer, same wrong answers in any order.
bool SameRecord(const TQuestion& a, const TQuestion& b) {
  return a.Text() == b.Text() && a.AnswerCount() == b.AnswerCount() &&
         (a.AnswerCount() == 0 || a.Answer(0) == b.Answer(0)) &&
         SortedWrongAnswers(a) == SortedWrongAnswers(b);
}

size_t RecordHash(const TQuestion& question) {
  const std::hash<std::string_view> hash;
  size_t h = hash(question.Text()) * 31 + static_cast<size_t>(question.AnswerCount());
  if (question.AnswerCount() > 0) h = h * 31 + hash(question.Answer(0));
  // The wrong answers' order does not count, so neither does it in the sum.
  for (int32_t a = 1; a < question.AnswerCount(); ++a) h += hash(question.Answer(a));
  return h;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string::npos; }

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
  TBankChecker(const std::string& file, std::vector<TFinding>* findings)
      : file_(file), findings_(findings) {}

  void Check(std::string_view bytes) {
    const size_t first = findings_->size();
    encoding_ = CheckEncoding(file_, bytes, '\n', findings_);
    const TBank bank = LoadBank(bytes, &trace_);
    const int32_t questions = static_cast<int32_t>(bank.size());
    Add(1, TLevel::Note,
        "вопросов: " + std::to_string(questions) + "; кодировка: " + EncodingName(encoding_));
    if (questions == 0) Add(1, TLevel::Error, kNoQuestions);
    if (questions > 0 && questions < kRunLength) {
      Add(1, TLevel::Note,
          "вопросов меньше " + std::to_string(kRunLength) +
              ": в одном прогоне теста вопросы будут повторяться");
    }
    CheckStop();
    CheckLines();
    CheckRecords(bank);
    CheckSeparators();
    std::stable_sort(findings_->begin() + static_cast<std::ptrdiff_t>(first), findings_->end(),
                     [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });
  }

 private:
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
        if (trace_.StopQuestionLine != 0 && !IsBlank(trace_.StopQuestion)) {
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
      const int32_t count = question.AnswerCount();
      if (question.Text().empty()) Add(lines.Question, TLevel::Warning, kEmptyQuestion);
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
      CheckAnswers(question, lines);
    }
  }

  // A question may come back with other answers (the same "Which word is spelt
  // right?" over different words); only the same text with the same answers repeats.
  // Records are sorted by a hash of that, not put in a hash table: a bank of millions of
  // questions would spend its time waiting for memory.
  void CheckRepeatedRecords(const TBank& bank) {
    std::vector<std::pair<size_t, size_t>> keyed;  // hash, question
    keyed.reserve(bank.size());
    for (size_t q = 0; q < bank.size(); ++q) {
      if (!bank[q].Text().empty()) keyed.emplace_back(RecordHash(bank[q]), q);
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t group = 0; group < keyed.size();) {
      size_t end = group + 1;
      while (end < keyed.size() && keyed[end].first == keyed[group].first) ++end;
      for (size_t later = group + 1; later < end; ++later) {
        const TQuestion& question = bank[keyed[later].second];
        for (size_t earlier = group; earlier < later; ++earlier) {
          if (!SameRecord(bank[keyed[earlier].second], question)) continue;
          Add(trace_.Records[keyed[later].second].Question, TLevel::Warning,
              "вопрос " + Quoted(question.Text()) + " с теми же ответами уже есть в строке " +
                  std::to_string(trace_.Records[keyed[earlier].second].Question));
          break;
        }
      }
      group = end;
    }
  }

  // Only the answers on screen: the rest are never seen, and a count read out of step
  // would flood the list with lines that are no answers at all.
  void CheckAnswers(const TQuestion& question, const TRecordLines& lines) {
    const int32_t shown = std::min(question.AnswerCount() - lines.MissingAnswers, kSlotCount);
    for (int32_t a = 0; a < shown; ++a) {
      const std::string_view answer = question.Answer(a);
      const int line = lines.Answers[static_cast<size_t>(a)];
      if (answer.empty()) {
        Add(line, TLevel::Warning, kEmptyAnswer);
        continue;
      }
      int32_t earlier = 0;
      while (earlier < a && question.Answer(earlier) != answer) ++earlier;
      if (earlier == a) continue;
      const std::string where = std::to_string(lines.Answers[static_cast<size_t>(earlier)]);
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

  const std::string& file_;
  std::vector<TFinding>* findings_;
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
  TBankTrace trace_;
};

}  // namespace

void CheckBank(const std::string& file, std::string_view bytes, std::vector<TFinding>* findings) {
  TBankChecker(file, findings).Check(bytes);
}
