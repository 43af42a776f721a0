// SPDX-License-Identifier: GPL-3.0-or-later
// GIFT, as Moodle describes it. Questions are separated by blank lines, inside answer
// braces too (as Moodle reads them); a line starting with "//" is a comment wherever
// it stands.
//
//   question  := ["::" title "::"] ["[" format "]"] text "{" answers "}" [text]
//              | "$CATEGORY:" path                  sets the category: one bank here
//              | text                               a description, no question
//   format    := "html" | "moodle" | "plain" | "markdown"   (moodle: HTML allowed)
//   answers   := ""                                          essay
//              | ("T" | "TRUE" | "F" | "FALSE") feedback*    true or false
//              | "#" ...                                     numerical
//              | choice+ ["####" general-feedback]
//   choice    := ("=" | "~") ["%" weight "%"] text ["#" feedback]
//
// Choices all "=" make a short-answer question, an "=" choice with "->" a matching
// one; otherwise it is multiple choice, "=" the right answer, "~" the wrong ones,
// "~%50%" partial credit. Text after the closing brace makes a missing-word question:
// the blank is shown as "_____". Escapes: \~ \= \# \{ \} \: \\ stand for the
// character, \n for a line break.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tools/quizconvert/PlainText.h"
#include "tools/quizconvert/Readers.h"

namespace {

constexpr char kEscapable[] = "~=#{}:\\";
constexpr std::string_view kBlank = "_____";
constexpr char kTrue[] = "Верно";
constexpr char kFalse[] = "Неверно";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One question's text with the line each of its offsets stands on.
class TGiftBlock {
 public:
  void AddLine(std::string_view line, int number) {
    if (!text_.empty()) text_.push_back('\n');
    starts_.push_back({text_.size(), number});
    text_.append(line);
  }
  bool Empty() const { return starts_.empty(); }
  const std::string& Text() const { return text_; }
  int LineAt(size_t offset) const {
    // By halves: a block of many questions without blank lines asks for many lines.
    const auto after = std::upper_bound(
        starts_.begin(), starts_.end(), offset,
        [](size_t at, const std::pair<size_t, int>& start) { return at < start.first; });
    return after == starts_.begin() ? starts_.front().second : std::prev(after)->second;
  }
  void Clear() {
    text_.clear();
    starts_.clear();
  }

 private:
  std::string text_;
  std::vector<std::pair<size_t, int>> starts_;
};

// The first c at or after from that no backslash escapes; npos when there is none.
size_t FindUnescaped(std::string_view text, std::string_view what, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text.substr(i).starts_with(what)) return i;
  }
  return std::string_view::npos;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'n') {
        out.push_back('\n');
        ++i;
        continue;
      }
      if (std::string_view(kEscapable).find(next) != std::string_view::npos) {
        out.push_back(next);
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// A choice's weight between its two '%': a number, perhaps negative or with a fraction.
bool IsWeight(std::string_view text) {
  if (text.starts_with("-")) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The length of a known "[format]" marker at the start of text, its format set; 0
// when there is none (an unknown name is text, as Moodle reads it).
size_t FormatMarker(std::string_view text, TTextFormat* format) {
  if (!text.starts_with("[")) return 0;
  const size_t close = text.find(']');
  if (close == std::string_view::npos) return 0;
  const std::string name = Lower(text.substr(1, close - 1));
  if (name == "plain") {
    *format = TTextFormat::Plain;
  } else if (name == "markdown") {
    *format = TTextFormat::Markdown;
  } else if (name == "html" || name == "moodle") {
    *format = TTextFormat::Html;
  } else {
    return 0;
  }
  return close + 1;
}

// The start of the first line after `from` and before `until` that begins, blanks
// aside, with `prefix`; npos when there is none.
size_t LineStartingWith(std::string_view text, std::string_view prefix, size_t from, size_t until) {
  until = std::min(until, text.size());
  for (size_t end = text.find('\n', from); end != std::string_view::npos && end < until;
       end = text.find('\n', end + 1)) {
    size_t start = end + 1;
    while (start < until && (text[start] == ' ' || text[start] == '\t')) ++start;
    if (text.substr(start, until - start).starts_with(prefix)) return end + 1;
  }
  return std::string_view::npos;
}

// Whether the lines after a question's answers hold another question: a title at the
// start of a line, or answers in braces.
bool StartsQuestion(std::string_view rest) {
  return FindUnescaped(rest, "{", 0) != std::string_view::npos || Trimmed(rest).starts_with("::") ||
         LineStartingWith(rest, "::", 0, std::string_view::npos) != std::string_view::npos;
}

// Reads one question block and hands it on.
class TGiftQuestion {
 public:
  TGiftQuestion(const TGiftBlock& block, TConversion* conversion)
      : block_(block), text_(block.Text()), conversion_(conversion) {}

  // Reads the question that starts at `begin` and hands it on. Returns where the next
  // question starts when the block holds one more without a blank line between them,
  // npos when the block ends with this one.
  size_t Read(size_t begin) {
    size_t at = SkipCategories(begin);
    if (at == text_.size()) return std::string_view::npos;
    line_ = block_.LineAt(at);
    at = SkipTitleAndFormat(at);
    const size_t open = FindUnescaped(text_, "{", at);
    // A title on a later line starts another question: this one has no answers.
    if (const size_t next = LineStartingWith(text_, "::", at, open);
        next != std::string_view::npos) {
      text_ = text_.substr(0, next);
      Lose(line_, Plain(text_.substr(at), line_),
           "текст без ответов (описание, а не вопрос) не перенесён");
      return Split(next);
    }
    if (open == std::string_view::npos) {
      Lose(line_, Plain(text_.substr(at), line_),
           "текст без ответов (описание, а не вопрос) не перенесён");
      return std::string_view::npos;
    }
    const size_t close = FindUnescaped(text_, "}", open + 1);
    if (close == std::string_view::npos) {
      Lose(line_, Plain(text_.substr(at, open - at), line_),
           "нет закрывающей скобки «}» после ответов — вопрос не перенесён");
      return std::string_view::npos;
    }
    size_t next = std::string_view::npos;
    if (const size_t lineEnd = text_.find('\n', close);
        lineEnd != std::string_view::npos && StartsQuestion(text_.substr(lineEnd + 1))) {
      next = lineEnd + 1;
      text_ = text_.substr(0, lineEnd);
    }
    const std::string_view tail = text_.substr(close + 1);
    if (FindUnescaped(tail, "{", 0) != std::string_view::npos) {
      Lose(block_.LineAt(close + 1), Plain(text_.substr(at, open - at), line_),
           "после ответов в той же строке ещё одни ответы в скобках { } — это два вопроса без "
           "пустой строки между ними; вопросы не перенесены");
      return next == std::string_view::npos ? next : Split(next);
    }
    question_.Line = line_;
    std::string text = Unescape(text_.substr(at, open - at));
    if (!Trimmed(tail).empty()) {
      text = std::string(Trimmed(text)) + " " + std::string(kBlank) + " " + Unescape(tail);
    }
    question_.Text = Plain(text, line_, /*unescaped=*/true);
    ReadAnswers(open + 1, close);
    return next == std::string_view::npos ? next : Split(next);
  }

 private:
  // Past the category lines at `at` ($CATEGORY and the like): all the questions go
  // into one bank. Returns the text's end when nothing follows them.
  size_t SkipCategories(size_t at) const {
    while (at < text_.size() && IsSpace(text_[at])) ++at;
    while (text_.substr(at).starts_with("$")) {
      at = text_.find('\n', at);
      if (at == std::string_view::npos) return text_.size();
      while (at < text_.size() && IsSpace(text_[at])) ++at;
    }
    return at;
  }

  // Past the "::title::" and the "[format]" at `at`; the format is noted.
  size_t SkipTitleAndFormat(size_t at) {
    if (text_.substr(at).starts_with("::")) {
      const size_t close = FindUnescaped(text_, "::", at + 2);
      if (close != std::string_view::npos) at = close + 2;
    }
    while (at < text_.size() && IsSpace(text_[at])) ++at;
    format_ = TTextFormat::Html;
    if (const size_t length = FormatMarker(text_.substr(at), &format_); length != 0) at += length;
    return at;
  }

  // Another question begins at `next` in the same block: named at its line.
  size_t Split(size_t next) {
    while (next < block_.Text().size() && IsSpace(block_.Text()[next])) ++next;
    conversion_->Report(block_.LineAt(next), TLevel::Warning,
                        "нет пустой строки между этим вопросом и предыдущим: они прочитаны "
                        "как два вопроса; вставьте пустую строку, чтобы Moodle прочёл их так же");
    return next;
  }

  // A text of this question as plain text; media it held are named at its line.
  std::string Plain(std::string_view text, int line, bool unescaped = false) {
    return Plain(text, line, format_, unescaped);
  }
  std::string Plain(std::string_view text, int line, TTextFormat format, bool unescaped = false) {
    TTextLosses losses;
    std::string plain = PlainText(unescaped ? std::string(text) : Unescape(text), format, &losses);
    if (losses.Media) mediaLines_.push_back(line);
    return plain;
  }

  void Lose(int line, std::string_view question, const char* what) {
    conversion_->Lose(line, question, what);
  }

  void ReadAnswers(size_t begin, size_t end) {
    const std::string_view body = text_.substr(begin, end - begin);
    const std::string_view trimmed = Trimmed(body);
    const std::string lower = Lower(trimmed.substr(0, trimmed.find('#')));
    const std::string_view key = Trimmed(lower);
    if (trimmed.empty()) return NotChoice("эссе (ответ своими словами)");
    if (trimmed[0] == '#') return NotChoice("числовой ответ");
    if (key == "t" || key == "true" || key == "f" || key == "false") {
      const bool isTrue = key[0] == 't';
      const int line = block_.LineAt(begin + static_cast<size_t>(trimmed.data() - body.data()));
      question_.Answers.push_back({kTrue, isTrue ? 100.0 : 0.0, line});
      question_.Answers.push_back({kFalse, isTrue ? 0.0 : 100.0, line});
      return Hand();
    }
    // Any '~' makes a choice question, whatever else the answers hold.
    const bool choice = FindUnescaped(body, "~", 0) != std::string_view::npos;
    bool matching = false;
    for (size_t at = FindChoice(body, 0); at != std::string_view::npos;) {
      const size_t next = FindChoice(body, at + 1);
      const std::string_view text =
          body.substr(at + 1, (next == std::string_view::npos ? body.size() : next) - at - 1);
      matching |= body[at] == '=' && FindUnescaped(text, "->", 0) != std::string_view::npos;
      ReadChoice(body[at], text, block_.LineAt(begin + at));
      at = next;
    }
    if (matching && !choice) return NotChoice("на соответствие");
    if (question_.Answers.empty()) return NotChoice("без вариантов ответа");
    if (!choice) return NotChoice("с кратким ответом");
    Hand();
  }

  // One choice after its mark: its weight, its own format and its text. A blank one
  // ("~ ~b", or the "~" before "=right") is handed on too: the conversion drops it.
  void ReadChoice(char marker, std::string_view choice, int line) {
    // Feedback and the general feedback after "####" are not carried.
    if (const size_t hash = FindUnescaped(choice, "#", 0); hash != std::string_view::npos) {
      choice = choice.substr(0, hash);
    }
    double weight = marker == '=' ? 100 : 0;
    choice = Trimmed(choice);
    if (choice.starts_with("%")) {
      const size_t percent = choice.find('%', 1);
      if (percent != std::string_view::npos && IsWeight(choice.substr(1, percent - 1))) {
        weight = std::strtod(std::string(choice.substr(1, percent - 1)).c_str(), nullptr);
        choice = Trimmed(choice.substr(percent + 1));
      }
    }
    TTextFormat format = format_;
    choice.remove_prefix(FormatMarker(choice, &format));
    question_.Answers.push_back({Plain(choice, line, format), weight, line});
  }

  // The next unescaped '=' or '~' from `from`, the start of a choice.
  static size_t FindChoice(std::string_view body, size_t from) {
    const size_t equals = FindUnescaped(body, "=", from);
    const size_t tilde = FindUnescaped(body, "~", from);
    return std::min(equals, tilde);
  }

  void NotChoice(const std::string& kind) {
    conversion_->Lose(line_, question_.Text,
                      "вопрос типа «" + kind +
                          "» — в тесте только выбор одного ответа из "
                          "нескольких; вопрос не перенесён");
  }

  void Hand() {
    // Once a question, at the first: the question goes on without them.
    if (!mediaLines_.empty()) {
      conversion_->Lose(mediaLines_.front(), question_.Text, kMediaNotCarried);
    }
    conversion_->Add(std::move(question_));
  }

  const TGiftBlock& block_;
  std::string_view text_;
  TConversion* conversion_;
  TTextFormat format_ = TTextFormat::Html;
  int line_ = 0;
  TSourceQuestion question_;
  std::vector<int> mediaLines_;
};

}  // namespace

void ReadGift(std::string_view text, TConversion* conversion) {
  TGiftBlock block;
  const auto flush = [&]() {
    for (size_t at = 0; !block.Empty() && at != std::string_view::npos;) {
      at = TGiftQuestion(block, conversion).Read(at);
    }
    block.Clear();
  };
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    ++number;
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.starts_with("//")) continue;
    if (trimmed.empty()) {
      flush();
      continue;
    }
    block.AddLine(line, number);
  }
  flush();
}
