// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/journal/RecordParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/TextBytes.h"
#include "platform/TextEncoding.h"

namespace {

constexpr int kMaxDepth = 64;

// The text as well-formed UTF-8 of at most maxLetters letters, the last "…" when cut.
void FitText(std::string* text, size_t maxLetters) {
  if (!IsValidUtf8(*text)) *text = DecodeText(*text, TTextEncoding::Utf8);
  if (text->size() <= maxLetters) return;
  size_t letters = 0;
  for (size_t i = 0; i < text->size(); ++i) {
    if ((static_cast<unsigned char>((*text)[i]) & 0xC0) == 0x80) continue;
    if (++letters == maxLetters) {
      // The letter at i and what follows make way for the mark when more follows.
      size_t next = i + 1;
      while (next < text->size() && (static_cast<unsigned char>((*text)[next]) & 0xC0) == 0x80) {
        ++next;
      }
      if (next < text->size()) {
        text->resize(i);
        *text += "…";
      }
      return;
    }
  }
}

// The bytes that end the plain run of a JSON string: its quote, an escape, or a control
// character, which a string may not hold. A record is mostly such runs: one look-up a
// byte.
constexpr auto kStopsPlainString = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}();

bool StopsPlainString(char c) { return kStopsPlainString[static_cast<unsigned char>(c)]; }

// Keys and words are a few letters: compared in place, they cost less than a call to compare them.
bool SameShortText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A one-pass reader over the bytes; the first error stops it.
class TParser {
 public:
  explicit TParser(std::string_view text) : text_(text) {
    if (text_.starts_with(kUtf8ByteOrderMark)) pos_ = kUtf8ByteOrderMark.size();
  }

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what + " (байт " + std::to_string(pos_) + ")";
    return false;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Expect(char c) { return Take(c) || Fail(std::string("ожидался символ '") + c + "'"); }

  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }

  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // The code point of a \u escape after its "\u", a surrogate pair read whole.
  bool UnicodeEscape(uint32_t* code) {
    if (!Hex4(code)) return false;
    if (*code >= 0xDC00 && *code < 0xE000) return Fail("половина суррогатной пары");
    if (*code < 0xD800 || *code >= 0xDC00) return true;
    uint32_t low = 0;
    if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
      return Fail("половина суррогатной пары");
    }
    pos_ += 2;
    if (!Hex4(&low)) return false;
    if (low < 0xDC00 || low >= 0xE000) return Fail("половина суррогатной пары");
    *code = 0x10000 + ((*code - 0xD800) << 10) + (low - 0xDC00);
    return true;
  }

  // A string into out (when given), escapes decoded to UTF-8; out holds at most its first
  // keep bytes.
  bool String(std::string* out, size_t keep = std::string::npos) {
    const auto room = [out, keep]() { return out && out->size() < keep ? keep - out->size() : 0; };
    if (!Expect('"')) return false;
    if (out) out->clear();
    while (true) {
      size_t stop = pos_;
      while (stop < text_.size() && !StopsPlainString(text_[stop])) ++stop;
      if (stop == text_.size()) return Fail("строка не закрыта");
      if (static_cast<unsigned char>(text_[stop]) < 0x20) {
        pos_ = stop;
        return Fail("управляющий символ в строке");
      }
      if (out) out->append(text_.substr(pos_, std::min(stop - pos_, room())));
      pos_ = stop + 1;
      if (text_[stop] == '"') return true;
      if (pos_ >= text_.size()) return Fail("строка не закрыта");
      const char escape = text_[pos_++];
      char plain = 0;
      switch (escape) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u': {
          uint32_t code = 0;
          if (!UnicodeEscape(&code)) return false;
          if (room() > 0) AppendUtf8(static_cast<char32_t>(code), out);
          continue;
        }
        default:
          return Fail("неизвестная escape-последовательность");
      }
      if (room() > 0) *out += plain;
    }
  }

  // A JSON number; integer tells whether it had no fraction or exponent.
  bool Number(double* value, bool* integer) {
    SkipBlanks();
    const size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const size_t digits = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    if (pos_ == digits) return Fail("ожидалось число");
    *integer = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      *integer = false;
      ++pos_;
      const size_t fraction = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == fraction) return Fail("ожидалось число");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      *integer = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      const size_t exponent = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == exponent) return Fail("ожидалось число");
    }
    if (value) std::from_chars(text_.data() + start, text_.data() + pos_, *value);
    return true;
  }

  bool Integer(int64_t* value) {
    SkipBlanks();
    const size_t start = pos_;
    bool integer = false;
    if (!Number(nullptr, &integer)) return false;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + pos_, *value);
    if (!integer || error != std::errc() || end != text_.data() + pos_) {
      return Fail("ожидалось целое число");
    }
    return true;
  }

  // A key: a string without escapes (as every key of a record is) is not copied.
  bool Key(std::string_view* key, std::string* spare) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      size_t end = pos_ + 1;
      while (end < text_.size() && !StopsPlainString(text_[end])) ++end;
      if (end < text_.size() && text_[end] == '"') {
        *key = text_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        return true;
      }
    }
    if (!String(spare)) return false;
    *key = *spare;
    return true;
  }

  bool Boolean(bool* value) {
    SkipBlanks();
    if (SameShortText(text_.substr(pos_, 4), "true")) {
      pos_ += 4;
      *value = true;
      return true;
    }
    if (SameShortText(text_.substr(pos_, 5), "false")) {
      pos_ += 5;
      *value = false;
      return true;
    }
    return Fail("ожидалось true или false");
  }

  // A string into out as well-formed UTF-8, cut to at most maxLetters letters with a
  // final "…". A string far longer is checked to its end but never held whole.
  bool Text(std::string* out, size_t maxLetters) {
    if (!out) return String(nullptr);
    // Four bytes a letter at most, and room to tell that it was cut.
    if (!String(out, (maxLetters + 2) * 4)) return false;
    FitText(out, maxLetters);
    return true;
  }

  // Any value, checked and dropped.
  bool Skip(int depth = 0) {
    if (depth > kMaxDepth) return Fail("слишком глубокая вложенность");
    const char c = Peek();
    if (c == '"') return String(nullptr);
    if (c == '{') {
      ++pos_;
      if (Take('}')) return true;
      std::string_view key;
      std::string spare;
      do {
        if (!Key(&key, &spare) || !Expect(':') || !Skip(depth + 1)) return false;
      } while (Take(','));
      return Expect('}');
    }
    if (c == '[') {
      ++pos_;
      if (Take(']')) return true;
      do {
        if (!Skip(depth + 1)) return false;
      } while (Take(','));
      return Expect(']');
    }
    for (const char* word : {"true", "false", "null"}) {
      if (text_.substr(pos_, std::strlen(word)) == word) {
        pos_ += std::strlen(word);
        return true;
      }
    }
    double number = 0;
    bool integer = false;
    return Number(&number, &integer);
  }

 private:
  bool Hex4(uint32_t* code) {
    if (pos_ + 4 > text_.size()) return Fail("неполная escape-последовательность");
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      const int digit = h >= '0' && h <= '9'   ? h - '0'
                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                               : -1;
      if (digit < 0) return Fail("неверная escape-последовательность");
      *code = *code * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

// The keys of one object seen so far, as bits.
struct TSeen {
  uint32_t Bits = 0;
  bool Mark(int key) {
    const bool first = !(Bits & (1u << key));
    Bits |= 1u << key;
    return first;
  }
};

template <size_t N>
int KeyIndex(const std::string_view (&keys)[N], std::string_view key) {
  for (size_t i = 0; i < N; ++i) {
    if (SameShortText(key, keys[i])) return static_cast<int>(i);
  }
  return -1;
}

// An optional key's value: a whole number from 0 into value; any other value is skipped,
// as a reader that does not know the key would, and leaves value as it was.
bool ParseOptional(TParser& p, int32_t* value) {
  const char c = p.Peek();
  if (c != '-' && (c < '0' || c > '9')) return p.Skip();
  double number = 0;
  bool integer = false;
  if (!p.Number(&number, &integer)) return false;
  if (integer && number >= 0 && number <= INT32_MAX) *value = static_cast<int32_t>(number);
  return true;
}

bool ParseAnswer(TParser& p, TJournalAnswer* answer) {
  if (!p.Expect('{')) return false;
  TSeen seen;
  std::string_view key;
  std::string spare;
  if (!p.Take('}')) {
    do {
      if (!p.Key(&key, &spare) || !p.Expect(':')) return false;
      const int index = KeyIndex(kAnswerKeys, key);
      if (index >= 0 && !seen.Mark(index)) {
        return p.Fail("ключ \"" + std::string(key) + "\" повторён");
      }
      bool ok = true;
      double number = 0;
      bool integer = false;
      switch (index) {
        case kKeyQuestion:
          ok = p.Text(answer ? &answer->Question : nullptr, kMaxTextLetters);
          break;
        case kKeyCorrectAnswer:
          ok = p.Text(answer ? &answer->CorrectAnswer : nullptr, kMaxTextLetters);
          break;
        case kKeyChosen:
          ok = p.Text(answer ? &answer->Chosen : nullptr, kMaxTextLetters);
          break;
        case kKeyRight: {
          bool right = false;
          ok = p.Boolean(&right);
          if (answer) answer->Right = right;
          break;
        }
        case kKeySeconds:
          ok = p.Number(answer ? &number : nullptr, &integer);
          if (answer) answer->Seconds = number;
          break;
        default:
          if (KeyIndex(kOptionalAnswerKeys, key) == kKeyAnswerCount && answer) {
            ok = ParseOptional(p, &answer->AnswerCount);
          } else {
            ok = p.Skip();
          }
          break;
      }
      if (!ok) return false;
    } while (p.Take(','));
    if (!p.Expect('}')) return false;
  }
  for (size_t i = 0; i < std::size(kAnswerKeys); ++i) {
    if (!(seen.Bits & (1u << i))) {
      return p.Fail("в ответе нет ключа \"" + std::string(kAnswerKeys[i]) + "\"");
    }
  }
  return true;
}

bool ParseInt32(TParser& p, int32_t* value) {
  int64_t number = 0;
  if (!p.Integer(&number)) return false;
  if (number < INT32_MIN || number > INT32_MAX) return p.Fail("число вне допустимых пределов");
  *value = static_cast<int32_t>(number);
  return true;
}

// The record's texts and counts, each a member of the record, by key.
struct TTextKey {
  TRecordKey Key;
  std::string TJournalRecord::*Field;
  size_t Letters;
};
constexpr TTextKey kTextKeys[] = {
    {kKeyPupil, &TJournalRecord::Pupil, kMaxNameLetters},
    {kKeyClass, &TJournalRecord::Class, kMaxNameLetters},
    {kKeyTest, &TJournalRecord::Test, kMaxTextLetters},
    {kKeyUser, &TJournalRecord::User, kMaxNameLetters},
    {kKeyHost, &TJournalRecord::Host, kMaxNameLetters},
    {kKeyBankSha256, &TJournalRecord::BankSha256, kMaxNameLetters},
    {kKeyStarted, &TJournalRecord::Started, kMaxNameLetters},
    {kKeyFinished, &TJournalRecord::Finished, kMaxNameLetters},
    {kKeyStatus, &TJournalRecord::Status, kMaxNameLetters},
};
struct TCountKey {
  TRecordKey Key;
  int32_t TJournalRecord::*Field;
};
constexpr TCountKey kCountKeys[] = {
    {kKeyAnswered, &TJournalRecord::Answered},
    {kKeyCorrect, &TJournalRecord::Correct},
    {kKeyErrors, &TJournalRecord::Errors},
    {kKeyPercent, &TJournalRecord::Percent},
};

// The answers' array, kept only withAnswers.
bool ParseAnswers(TParser& p, bool withAnswers, TJournalRecord* record) {
  if (!p.Expect('[')) return false;
  if (p.Take(']')) return true;
  bool ok = true;
  do {
    TJournalAnswer answer;
    ok = ParseAnswer(p, withAnswers ? &answer : nullptr);
    if (ok && withAnswers) record->Answers.push_back(std::move(answer));
  } while (ok && p.Take(','));
  return ok && p.Expect(']');
}

// The value of a key that is no record key: an optional key's, or one skipped.
bool ParseOtherValue(TParser& p, std::string_view key, TJournalRecord* record) {
  switch (KeyIndex(kOptionalRecordKeys, key)) {
    case kKeyShownQuestion:
      return ParseOptional(p, &record->ShownQuestion);
    case kKeyShownSlot:
      return ParseOptional(p, &record->ShownSlot);
    case kKeyShownOrder:
      return ParseOptional(p, &record->ShownOrder);
    case kKeyMistakesShown:
      return ParseOptional(p, &record->MistakesShown);
    case kKeyLesson:
      return ParseOptional(p, &record->Lesson);
    case kKeyLessonRun:
      return ParseOptional(p, &record->LessonRun);
    default:
      return p.Skip();
  }
}

// The value of the key at index in kRecordKeys (-1: another key).
bool ParseValue(TParser& p, int index, std::string_view key, bool withAnswers,
                TJournalRecord* record, int64_t* version) {
  for (const TTextKey& text : kTextKeys) {
    if (text.Key == index) return p.Text(&(record->*text.Field), text.Letters);
  }
  for (const TCountKey& count : kCountKeys) {
    if (count.Key == index) return ParseInt32(p, &(record->*count.Field));
  }
  switch (index) {
    case kKeyVersion:
      return p.Integer(version);
    case kKeyBankSize:
      return p.Integer(&record->BankSize);
    case kKeyAnswers:
      return ParseAnswers(p, withAnswers, record);
    default:
      return ParseOtherValue(p, key, record);
  }
}

// The record's object, each record key at most once, and nothing after it.
bool ParseObject(TParser& p, bool withAnswers, TJournalRecord* record, TSeen* seen,
                 int64_t* version) {
  std::string_view key;
  std::string spare;
  if (!p.Expect('{')) return false;
  if (!p.Take('}')) {
    do {
      if (!p.Key(&key, &spare) || !p.Expect(':')) return false;
      const int index = KeyIndex(kRecordKeys, key);
      if (index >= 0 && !seen->Mark(index)) {
        p.Fail("ключ \"" + std::string(key) + "\" повторён");
        return false;
      }
      if (!ParseValue(p, index, key, withAnswers, record, version)) return false;
    } while (p.Take(','));
    if (!p.Expect('}')) return false;
  }
  if (!p.AtEnd()) {
    p.Fail("лишние данные после записи");
    return false;
  }
  return true;
}

// What the whole record must be: of this version, every key there, its figures sound.
TParseResult CheckRecord(const TSeen& seen, int64_t version, TJournalRecord* record,
                         std::string* why) {
  // A record of another version may mean anything: it is not guessed at.
  if (seen.Bits & (1u << kKeyVersion)) {
    record->Version = static_cast<int>(version);
    if (version != kRecordVersion) {
      if (why) *why = "неизвестная версия записи " + std::to_string(version);
      return TParseResult::UnknownVersion;
    }
  }
  for (size_t i = 0; i < std::size(kRecordKeys); ++i) {
    if (!(seen.Bits & (1u << i))) {
      if (why) *why = "нет ключа \"" + std::string(kRecordKeys[i]) + "\"";
      return TParseResult::Broken;
    }
  }
  if (record->Correct < 0 || record->Errors < 0 || record->Percent < 0 || record->Percent > 100) {
    if (why) *why = "неверные числа результата";
    return TParseResult::Broken;
  }
  return TParseResult::Ok;
}

}  // namespace

TParseResult ParseRecord(std::string_view json, bool withAnswers, TJournalRecord* record,
                         std::string* why) {
  *record = TJournalRecord{};
  TParser p(json);
  TSeen seen;
  int64_t version = 0;
  if (!ParseObject(p, withAnswers, record, &seen, &version)) {
    if (why) *why = p.Error();
    return TParseResult::Broken;
  }
  return CheckRecord(seen, version, record, why);
}
