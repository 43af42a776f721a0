// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/CheckLayout.h"

#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "kit/screen/ScreenLayout.h"
#include "kit/screen/ScreenTable.h"
#include "platform/TextLayout.h"

namespace {

constexpr const char* kSlotNames[kSlotCount] = {"А", "Б", "В", "Г"};
// The runner's face sets its letters at their own whole-pixel advances, without kerning
// or shaping; a letter the face lacks comes from another face. A pixel more for each
// letter keeps a bound from the letters alone above what the runner lays out.
constexpr int kLetterSlack = 1;
constexpr int kUnknownWidth = -1;
// A control character's width in a sum of widths: more than any box holds, however
// many lines, so a text with one is never told to fit.
constexpr int kNoBound = 1 << 20;

// Qt's own notes (no runtime directory, font fallbacks) are in English and mean
// nothing to an author; only a fatal one is let through.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Fonts need Qt's application object; the checker runs without a display.
void MakeApplication() {
  if (QCoreApplication::instance()) return;
  qInstallMessageHandler(QuietQtMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "quizcheck";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

std::string LinesWord(int lines) { return CountWord(lines, "строку", "строки", "строк"); }

// Whether any byte is a control character, which no letter's width bounds.
bool HasControlByte(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Greedy word wrapping at `width` of n letters whose widths unit(i) gives, a space's
// as its negative: the lines it takes.
template <class TUnit>
int WrappedLines(size_t n, int width, TUnit unit) {
  const auto isSpace = [&](size_t i) { return unit(i) < 0; };
  int lines = 0;
  size_t start = 0;
  do {
    size_t end = start;
    int lineWidth = 0;  // of text[start, end)
    for (;;) {
      size_t next = end;
      int added = 0;
      while (next < n && isSpace(next)) added -= unit(next++);
      int word = 0;
      while (next < n && !isSpace(next)) word += unit(next++);
      if (next == end) break;
      if (end > start && lineWidth + added + word > width) break;
      lineWidth += added + word;
      end = next;
    }
    ++lines;
    start = end;
    while (start < n && isSpace(start)) ++start;
  } while (start < n);
  return lines;
}

}  // namespace

TLayoutCheck::TLayoutCheck(const TKitScreen& screen) : screen_(screen) {
  MakeApplication();
  const auto prepare = [](TMeasure& measure, int cellHeight, int width) {
    measure.Font = FontByCellHeight(kFace, cellHeight);
    measure.Cell = CellHeight(measure.Font);
    measure.Width = width;
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      const QString letter = QString::fromStdString(DecodeCp1251(std::string_view(&c, 1)));
      measure.Cp1251Widths[static_cast<size_t>(byte)] =
          byte < 0x20 ? kUnknownWidth : TextWidth(measure.Font, letter) + kLetterSlack;
      measure.Widest = std::max(measure.Widest, measure.Cp1251Widths[static_cast<size_t>(byte)]);
      measure.Cp1251BoundWidths[static_cast<size_t>(byte)] =
          byte < 0x20 ? kNoBound : measure.Cp1251Widths[static_cast<size_t>(byte)];
    }
  };
  prepare(question_, kQuestionHeight, kQuestionBox.width());
  prepare(answer_, kAnswerHeight, kAnswerWidth);
  questionFits_ = kQuestionBox.height() / std::max(question_.Cell, 1);
  slotsKnown_ = true;
  for (const auto& slot : screen_.Slots) slotsKnown_ = slotsKnown_ && slot.has_value();
  if (!slotsKnown_) return;
  // The most lines that are fine in every slot, whatever follows it.
  for (;;) {
    bool fine = true;
    for (int k = 0; k < kSlotCount && fine; ++k) {
      fine = SlotProblem(k, kSlotCount, (answerFits_ + 1) * answer_.Cell).empty();
    }
    if (!fine || answerFits_ > 100) break;
    ++answerFits_;
  }
}

int TLayoutCheck::CharWidth(TMeasure& measure, char16_t c) {
  const auto [it, added] = measure.Widths.try_emplace(c, kUnknownWidth);
  if (added && c >= 0x20 && (c < 0xD800 || c > 0xDFFF)) {
    it->second = TextWidth(measure.Font, QString(QChar(c))) + kLetterSlack;
  }
  return it->second;
}

// The runner's word wrapping with each letter as wide as its bound: the lines it takes
// are never fewer than the runner's. 0 when a letter has no bound (a control character).
int TLayoutCheck::UpperLines(TMeasure& measure, std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Cp1251) {
    if (HasControlByte(bytes)) return 0;
    // Straight from the table: no copy of the widths.
    const auto& widths = measure.Cp1251Widths;
    return WrappedLines(bytes.size(), measure.Width, [&](size_t i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      return c == ' ' ? -widths[c] : widths[c];
    });
  }
  units_.clear();
  const QString text = QString::fromStdString(DecodeText(bytes, encoding));
  for (const QChar c : text) {
    const int width = CharWidth(measure, c.unicode());
    if (width == kUnknownWidth) return 0;
    units_.push_back(c == u' ' ? -width : width);
  }
  return WrappedLines(units_.size(), measure.Width, [&](size_t i) { return units_[i]; });
}

// At most `enough` lines, told from the letters' widths alone: most texts are short,
// and this spares them the wrapping. Side by side they fit one line; and a line is
// broken only where its text and the next word are wider than the box, so L lines
// need more than (L - 1) boxes' width of text counted at most twice. Tried first with
// every letter as wide as the widest, then with the sum of the letters' widths. 0 when
// that cannot be told so, or a letter has no bound.
int TLayoutCheck::LinesBound(const TMeasure& measure, std::string_view bytes, int enough) {
  const int64_t width = measure.Width;
  const auto bound = [&](int64_t textWidth) {
    const int lines = textWidth <= width ? 1 : 2 * textWidth <= enough * width ? enough : 0;
    return lines <= enough ? lines : 0;
  };
  if (const int lines = bound(static_cast<int64_t>(bytes.size()) * measure.Widest);
      lines != 0 && !HasControlByte(bytes)) {
    return lines;
  }
  int64_t sum = 0;
  for (const char c : bytes) sum += measure.Cp1251BoundWidths[static_cast<unsigned char>(c)];
  return bound(sum);
}

int TLayoutCheck::LinesOf(TMeasure& measure, std::string_view bytes, TTextEncoding encoding,
                          int enough) {
  if (encoding == TTextEncoding::Cp1251) {
    if (const int lines = LinesBound(measure, bytes, enough); lines != 0) return lines;
  }
  const int upper = UpperLines(measure, bytes, encoding);
  if (upper != 0 && upper <= enough) return upper;
  std::string key(bytes);
  key.push_back(encoding == TTextEncoding::Utf8 ? 'u' : 'w');
  const auto [it, added] = measure.Lines.try_emplace(std::move(key), 0);
  if (added) {
    const QString text = QString::fromStdString(DecodeText(bytes, encoding));
    it->second =
        static_cast<int>(LayOutText(text, measure.Width, measure.Font, kDtWordBreak).Lines.size());
  }
  return it->second;
}

std::string TLayoutCheck::SlotProblem(int k, int shown, int height) const {
  const QRect band = AnswerBand(SlotCorner(k), *screen_.Slots[k]);
  const QRect box = AnswerBox(band, height);
  const int top = box.top();
  const int bottom = top + height;
  std::vector<std::string> problems;
  if (k + 1 < shown && bottom > AnswerBand(SlotCorner(k + 1), *screen_.Slots[k + 1]).top()) {
    problems.push_back(std::string("заходит на место ответа ") + kSlotNames[k + 1]);
  }
  if (top < band.top()) problems.push_back("поднимается выше своего места");
  if (screen_.Window && (top < 0 || bottom > screen_.Window->height())) {
    problems.push_back("выходит за нижний край окна");
  }
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : " и ") + problem;
  return text;
}

void TLayoutCheck::Check(std::string_view text, std::span<const std::string_view> answers,
                         const TRecordLines& lines, const TAnswerLines& answerLines,
                         TTextEncoding encoding, const TAddFinding& add) {
  const int questionLines = LinesOf(question_, text, encoding, questionFits_);
  if (questionLines > questionFits_) {
    const int hidden = questionLines - questionFits_;
    add(lines.Question, TLevel::Warning,
        "вопрос займёт на экране " + LinesWord(questionLines) + ", а в его рамке помещается " +
            std::to_string(questionFits_) + ": " +
            (hidden == 1 ? std::string("последняя строка не будет видна")
                         : "последние " + std::to_string(hidden) + " строки не будут видны") +
            "; сократите вопрос");
  }
  if (!slotsKnown_) return;
  const int shown = static_cast<int>(answers.size());
  for (int a = 0; a < shown; ++a) {
    const std::string_view answer = answers[static_cast<size_t>(a)];
    const int taken = LinesOf(answer_, answer, encoding, answerFits_);
    if (taken <= answerFits_) continue;
    // The correct answer may stand in any slot; another one in its own or in slot А.
    for (int k = 0; k < shown; ++k) {
      if (a != 0 && k != 0 && k != a) continue;
      const std::string problem = SlotProblem(k, shown, taken * answer_.Cell);
      if (problem.empty()) continue;
      add(answerLines[static_cast<size_t>(a)], TLevel::Warning,
          "ответ " + Quote(answer, encoding) + " займёт на экране " + LinesWord(taken) + " (" +
              std::to_string(taken * answer_.Cell) + " точек в высоту), а у картинки места на " +
              LinesWord(AnswerBand(SlotCorner(k), *screen_.Slots[k]).height() /
                        std::max(answer_.Cell, 1)) +
              ": на месте ответа " + kSlotNames[k] + " текст " + problem +
              ", часть его наложится на соседний текст или пропадёт; сократите ответ");
      break;
    }
  }
}
