// SPDX-License-Identifier: GPL-3.0-or-later
// Where the screens put their texts, pixel for pixel: each screen is compared with the
// fixture's background and the expected lines drawn from their expected corners.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QFontMetrics>

#include "kit/screen/ScreenTable.h"
#include "tests/ui/RunnerTestKit.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

std::string Bank(const std::string& question, const std::vector<std::string>& answers) {
  std::string bank = question + "\r\n" + std::to_string(answers.size()) + "\r\n";
  for (const std::string& answer : answers) bank += answer + "\r\n";
  return bank + "\r\n";
}

int Advance(int cell, const std::string& text) {
  return QFontMetrics(ScreenFont(cell)).horizontalAdvance(QString::fromStdString(text));
}

// The shortest word that fits the width alone while two of them do not.
std::string WideWord(int cell, int width) {
  std::string word = "H";
  while (Advance(cell, word + " " + word) <= width) word += "H";
  EXPECT_LE(Advance(cell, word), width);
  return word;
}

// The counter "answered + 1/run length" as the screens draw it: blue, centred in its box.
TExpectedLine CounterLine(const std::string& text) {
  return {26,
          kBlue,
          QString::fromStdString(text),
          {10 + (87 - Advance(26, text)) / 2, 6},
          QRect(10, 6, 87, 26)};
}

// The first pixel of the area where the images differ, or "none".
std::string FirstDifference(const QImage& actual, const QImage& expected, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (actual.pixel(x, y) != expected.pixel(x, y)) {
        return std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "none";
}

// Everything below the counter: the question screen of a question without answers
// shows its text alone, one word a line, 22 pixels apart, cut at y 150.
TEST(Paint, QuestionWrapsAt550AndIsCutAt150) {
  const std::string word = WideWord(22, 550);
  std::string question = word;
  for (int i = 1; i < 6; ++i) question += " " + word;
  TRunnerTestKit t;
  t.Kit.WriteBank(Bank(question, {}));
  const auto window = t.Open();
  std::vector<TExpectedLine> lines;
  for (int i = 0; i < 6; ++i) {
    lines.push_back(
        {22, kBlack, QString::fromStdString(word), {50, 60 + 22 * i}, QRect(50, 60, 550, 90)});
  }
  const QImage expected = ExpectedLines(window->Canvas().size(), lines);
  EXPECT_EQ(FirstDifference(window->Canvas(), expected, QRect(0, 40, 640, 440)), "none");
}

// Each answer starts at X + W + 20 = 90, is at most 500 wide and is centred on its
// band (Y - 5, 35 high) with truncating division: one line of 20 lies 7 below the
// band's top, two lines of 40 lie 2 above it (-5 / 2), six lines of 120 lie 42 above
// it (-85 / 2).
TEST(Paint, AnswersAreCentredOnTheirBands) {
  const std::string word = WideWord(20, 500);
  std::string six = word;
  for (int i = 1; i < 6; ++i) six += " " + word;
  TRunnerTestKit t;
  t.Kit.WriteBank(Bank("Q", {"HHHH", word + " " + word, "HH", six}));
  const auto window = t.Open();
  ASSERT_EQ(window->Run().CorrectSlot, 0);
  const struct {
    QString Text;  // each line
    int Lines;
    int Top;
  } blocks[] = {
      {"HHHH", 1, 152},
      {QString::fromStdString(word), 2, 218},
      {"HH", 1, 302},
      {QString::fromStdString(word), 6, 328},
  };
  std::vector<TExpectedLine> lines;
  for (const auto& b : blocks) {
    for (int i = 0; i < b.Lines; ++i) {
      lines.push_back(
          {20, kBlack, b.Text, {90, b.Top + 20 * i}, QRect(90, b.Top, 500, 20 * b.Lines)});
    }
  }
  const QImage expected = ExpectedLines(window->Canvas().size(), lines);
  EXPECT_EQ(FirstDifference(window->Canvas(), expected, QRect(70, 100, 570, 355)), "none");
}

// The counter is centred in (10, 6)-(97, 32) with truncating division and starts at
// its top; the result lines start at x 90, their 32-pixel cells centred on 50-pixel
// boxes, 9 below each box's top.
TEST(Paint, CounterAndResultLinesInTheirPlaces) {
  TRunnerTestKit t;
  t.Kit.WriteBank(Bank("Q", {"A", "B"}));
  const auto window = t.Open();
  const QRect counterArea(0, 0, 110, 45);
  EXPECT_EQ(FirstDifference(window->Canvas(), ExpectedLines({640, 480}, {CounterLine("1/35")}),
                            counterArea),
            "none");

  TTestRun& run = window->Run();
  run.Finished = 1;
  run.Answered = 34;
  run.Correct = 12;
  run.Errors = 23;
  window->Paint();
  const QImage expected = ExpectedLines(
      {640, 480},
      {CounterLine("35/35"),
       {32, kBlack, "Правильных ответов: 12", {90, 109}, QRect(90, 100, 540, 50)},
       {32, kBlack, "Ошибок: 23", {90, 189}, QRect(90, 180, 540, 50)},
       {32, kBlack, "Процент правильных ответов: 34", {90, 269}, QRect(90, 260, 540, 50)}});
  EXPECT_EQ(FirstDifference(window->Canvas(), expected, counterArea), "none");
  EXPECT_EQ(FirstDifference(window->Canvas(), expected, QRect(80, 95, 560, 225)), "none");
}

// The first screen is drawn on the background as it was decoded; every later screen is
// drawn on the background as the file held it when the window opened, whether or not the
// window's events ran in between, and even when the file is gone by then.
TEST(Paint, LaterScreensShowTheFirstBackgroundUnmarked) {
  const struct {
    const char* Name;
    bool EventsFirst;  // the window's events run between the first and the next screen
  } cases[] = {{"after the first paint", true}, {"when the next screen needs it", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRunnerTestKit t;
    t.Kit.WriteBank(Bank("Q", {"A", "B"}) + Bank("R", {"C", "D"}));
    const auto window = t.Open();
    window->Canvas();
    t.Kit.Remove("backgrnd.bmp");
    if (c.EventsFirst) QCoreApplication::processEvents();
    TTestRun& run = window->Run();
    run.Finished = 1;
    run.Answered = 1;
    run.Correct = 1;
    window->Paint();
    const QImage expected = ExpectedLines({640, 480}, {CounterLine("2/35")});
    // The counter and the question's place: where the first screen drew its texts.
    EXPECT_EQ(FirstDifference(window->Canvas(), expected, QRect(0, 0, 640, 95)), "none");
  }
}

// The window shows the canvas as it is: painting it, at first and again, deals nothing
// and changes nothing; the answers stay where the screen placed them.
TEST(Paint, TheWindowShowsTheCanvasAndPaintingChangesNothing) {
  TRunnerTestKit t;
  t.Random.Push(0);  // the question
  t.Random.Push(3);  // the correct slot; dealt again, it would be slot 0
  t.Kit.WriteBank(Bank("Q", {"A", "B", "C", "D"}));
  const auto window = t.Open();
  const int drawn = t.Random.Draws;
  ASSERT_EQ(window->Run().AnswerInSlot(3), 0);
  const QImage canvas = window->Canvas();
  window->show();
  QBackingStore* store = nullptr;
  for (int i = 0; i < 200 && !store; ++i) {
    QCoreApplication::processEvents();
    store = window->backingStore();
  }
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->paintDevice()->devType(), QInternal::Image);
  // The buttons are the window's children, drawn over it on the window alone.
  const QRect below(0, kButtonTop + kButtonHeight, 640, 480 - kButtonTop - kButtonHeight);
  const auto shown = [&] {
    return static_cast<QImage*>(store->paintDevice())
        ->copy(window->rect())
        .convertToFormat(QImage::Format_RGB32);
  };
  for (int i = 0; i < 200 && FirstDifference(canvas, shown(), below) != "none"; ++i) {
    QCoreApplication::processEvents();
  }
  for (int paint = 0; paint < 2; ++paint) {
    SCOPED_TRACE(paint == 0 ? "first paint" : "repainted");
    if (paint == 1) window->repaint();
    EXPECT_EQ(FirstDifference(canvas, shown(), below), "none");
    EXPECT_EQ(FirstDifference(canvas, shown(), QRect(0, 0, kButtons[0].Left, 40)), "none");
    EXPECT_EQ(t.Random.Draws, drawn);
    EXPECT_EQ(window->Run().AnswerInSlot(3), 0);
    EXPECT_EQ(window->Canvas(), canvas);
  }
}

}  // namespace
