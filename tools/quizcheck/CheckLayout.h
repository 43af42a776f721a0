// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/quizcheck/CheckBank.h"
#include "tools/quizcheck/CheckPictures.h"

// Measures each question of a bank with the runner's own fonts and text layout, on the
// screen the kit's pictures make, and warns where the text will not show as written: a
// question that needs more lines than its box holds, an answer whose block reaches into
// the next slot's band, above its own band, or off the window. Makes Qt's application
// object itself when there is none, on the offscreen platform unless one is chosen, so
// no display is needed. Measures each distinct text once. Owns its measures and fonts.
class TLayoutCheck final : public TQuestionCheck {
 public:
  explicit TLayoutCheck(const TKitScreen& screen);

  void Check(std::string_view text, std::span<const std::string_view> answers,
             const TRecordLines& lines, const TAnswerLines& answerLines, TTextEncoding encoding,
             const TAddFinding& add) override;

 private:
  // One of the two fonts with its width bounds, for telling quickly that a text fits.
  struct TMeasure {
    QFont Font;
    int Cell = 0;
    int Width = 0;  // the width text is wrapped at
    std::array<int, 256> Cp1251Widths{};
    std::array<int, 256> Cp1251BoundWidths{};  // the same, for summing: see LinesBound
    int Widest = 0;                            // of any letter of Windows-1251
    std::unordered_map<char16_t, int> Widths;
    std::unordered_map<std::string, int> Lines;  // exact line counts, by bytes and encoding
  };

  // The lines text takes: at most `enough` when it surely takes no more than that
  // (found from each letter's width alone), exactly otherwise.
  int LinesOf(TMeasure& measure, std::string_view bytes, TTextEncoding encoding, int enough);
  static int LinesBound(const TMeasure& measure, std::string_view bytes, int enough);
  int UpperLines(TMeasure& measure, std::string_view bytes, TTextEncoding encoding);
  int CharWidth(TMeasure& measure, char16_t c);
  // What goes wrong with an answer block of `height` in slot k when `shown` slots show;
  // empty when nothing does.
  std::string SlotProblem(int k, int shown, int height) const;

  TKitScreen screen_;
  bool slotsKnown_ = false;
  TMeasure question_;
  TMeasure answer_;
  int questionFits_ = 0;    // whole lines of the question font in the question box
  int answerFits_ = 0;      // lines of an answer no slot has any trouble with
  std::vector<int> units_;  // scratch: upper widths of a text's letters
};
