// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "platform/BmpPicture.h"
#include "platform/FailureReport.h"
#include "runner/ui/MainApp.h"
#include "runner/ui/MainWindow.h"
#include "tests/ui/RunnerTestKit.h"

namespace {

// Checks the runner's window through what it shows and holds: the tests fill a kit directory, open
// the window on it, then read pixels of the canvas or fields of the run. Kit files and the
// question bank have to be in place before Open(), because the pictures and the bank are loaded
// there. A test that sets the run's counters by hand calls Paint() before it looks at the canvas
// again. Start failures come out of Open() as TPlatformFailure, while TMainApp hands them to the
// failure reporter and returns -1.
constexpr TRgb kBlue{0, 0, 255};
constexpr TRgb kGreen{0, 255, 0};
constexpr TRgb kRed{255, 0, 0};
constexpr TRgb kBlack{0, 0, 0};

TEST(MainWindow, CentresWithTruncatingDivision) {
  // The last two rows tell truncation from rounding down: 800 - 803 = -3 gives -1, not -2, and 800
  // - 805 = -5 gives -2, not -3. A window larger than the screen therefore starts slightly off it
  // and is not clamped to 0.
  const struct {
    QSize Screen, Window;
    QPoint Origin;
  } cases[] = {
      {{1024, 768}, {640, 480}, {192, 144}},
      {{640, 480}, {640, 480}, {0, 0}},
      {{800, 600}, {803, 480}, {-1, 60}},
      {{800, 600}, {805, 605}, {-2, -2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TMainWindow::CentredOrigin(c.Screen, c.Window), c.Origin)
        << c.Window.width() << "x" << c.Window.height();
  }
}

TEST(MainWindow, IsABorderlessWindowTheSizeOfItsBackground) {
  TRunnerTestKit t;
  // 700 x 500 differs from the usual 640 x 480, so a window of fixed size would fail here.
  t.Kit.Write("backgrnd.bmp", MakeSolidBmp8(700, 500, TKitFixture::kBackground));
  const auto window = t.Open();
  EXPECT_EQ(window->size(), QSize(700, 500));
  // Equal limits keep the user from resizing the window.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window->windowTitle().isEmpty());
  EXPECT_EQ(window->Canvas().size(), QSize(700, 500));
}

TEST(MainWindow, StartFailsWithThePictureFailureNumber) {
  // Failure 0 means that the window opens. A missing picture and an unreadable one give the same
  // number, except that about.bmp may be absent at the start. The area limit is inclusive: 4096 x
  // 4096 = 16777216 passes, and 4097 x 4096 is 4096 pixels too many. Neither side may exceed 8192,
  // however small the area.
  const struct {
    const char* Name;
    const char* File;
    std::string Bytes;  // empty: the file is removed
    unsigned Failure;
  } cases[] = {
      {"missing slot picture", "ca.bmp", "", kFailureNotBmp},
      {"missing background", "backgrnd.bmp", "", kFailureNotBmp},
      {"missing mark mask", "mp_.bmp", "", kFailureNotBmp},
      {"background not a BMP", "backgrnd.bmp", "GIF89a", kFailureNotBmp},
      {"24-bit background", "backgrnd.bmp", MakeBmp24(640, 480, {1, 2, 3}), kFailureNoColorTable},
      {"24-bit palette source", "aa.bmp", MakeBmp24(40, 30, {1, 2, 3}), kFailureNoColorTable},
      {"missing about picture", "about.bmp", "", 0},
      // A few bytes of RLE must not make a window of 8192 x 8192.
      {"background over 16 megapixels", "backgrnd.bmp", MakeRleBmp8(8192, 8192, {1, 2, 3}),
       kFailureNotBmp},
      {"background 4097 x 4096, one row over", "backgrnd.bmp", MakeRleBmp8(4097, 4096, {1, 2, 3}),
       kFailureNotBmp},
      {"slot picture wider than 8192", "ap.bmp", MakeRleBmp8(8193, 30, {1, 2, 3}), kFailureNotBmp},
      {"mark taller than 8192", "mw_.bmp", MakeRleBmp8(20, 8193, {1, 2, 3}), kFailureNotBmp},
      {"palette source 4096 x 4096, exactly 16 megapixels", "aa.bmp",
       MakeRleBmp8(4096, 4096, {1, 2, 3}), 0},
  };
  for (const auto& c : cases) {
    // Each case gets its own kit, so a file removed or overwritten for one row cannot affect the
    // next.
    TRunnerTestKit t;
    if (c.Bytes.empty()) {
      t.Kit.Remove(c.File);
    } else {
      t.Kit.Write(c.File, c.Bytes);
    }
    unsigned failure = 0;
    try {
      // The window is not kept: it is destroyed at the end of the statement, and only the failure
      // number matters.
      t.Open();
    } catch (const TPlatformFailure& f) {
      failure = f.Number();
    }
    EXPECT_EQ(failure, c.Failure) << c.Name;
  }
}

TEST(MainApp, ReportsAStartFailureAndEndsWithMinusOne) {
  TRunnerTestKit t;
  t.Kit.Remove("ca.bmp");
  std::vector<unsigned> reported;
  // The reporter refers to a local vector, so it has to be taken back before the test returns.
  SetFailureReporter([&](unsigned n) { reported.push_back(n); });
  const QString before = QDir::currentPath();
  // TMainApp is given no directory, so the kit is made the current one for the run.
  QDir::setCurrent(QString::fromStdString(t.Kit.Dir().string()));
  int argc = 1;
  char name[] = "quizrun";
  char* argv[] = {name, nullptr};
  TMainApp application("Zorvan", argc, argv);
  const int status = application.Run();
  // Directory and reporter outlive this test, so both are put back before anything is checked.
  QDir::setCurrent(before);
  SetFailureReporter({});
  EXPECT_EQ(status, -1);
  // Comparing the whole vector also shows that the failure was reported once and not twice.
  EXPECT_EQ(reported, std::vector<unsigned>{kFailureNotBmp});
  // The application's name shows nowhere: the window system sees the kit's names.
  EXPECT_STREQ(application.Name, "Zorvan");
  EXPECT_EQ(QApplication::applicationName(), QString("quizrun"));
  EXPECT_EQ(QApplication::applicationDisplayName(), QString("Компьютерные тесты"));
  for (QWidget* widget : QApplication::topLevelWidgets()) EXPECT_FALSE(widget->isVisible());
}

TEST(MainWindow, FindsUpperCaseNamesOfOldKits) {
  TRunnerTestKit t;
  for (const char* name : {"aa.bmp", "backgrnd.bmp", "mw_.bmp", "tests.dat"}) {
    // The bank is written under its lower-case name first, because the rename below needs an
    // existing file.
    if (std::string(name) == "tests.dat") t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    // After the rename only the upper-case name is left, for example AA.BMP, on a file system that
    // tells case apart.
    std::filesystem::rename(t.Kit.Dir() / name, t.Kit.Dir() / upper);
  }
  const auto window = t.Open();
  // A missing picture would throw in Open(), but a missing bank only gives an empty one, so its
  // size has to be checked.
  EXPECT_EQ(window->Run().Bank->size(), 1u);
}

TEST(MainWindow, QuestionScreenShowsSlotsForTheAnswersPresentOnly) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({3}));
  const auto window = t.Open();
  const QImage& canvas = window->Canvas();
  for (int k = 0; k < 4; ++k) {
    // Three answers fill slots 0 to 2; the place of slot 3 has to stay plain background.
    const TRgb expected = k < 3 ? TKitFixture::kPassive[k] : TKitFixture::kBackground;
    const QPoint corner(kSlotLeft, kSlotTop + kSlotStep * k);
    EXPECT_EQ(PixelAt(canvas, corner.x(), corner.y()), expected) << "slot " << k;
    // The last pixel of the picture and, below, the first one to its right pin its width exactly.
    EXPECT_EQ(PixelAt(canvas, corner.x() + TKitFixture::kSlotWidth - 1,
                      corner.y() + TKitFixture::kSlotHeight - 1),
              expected)
        << "slot " << k;
    EXPECT_EQ(PixelAt(canvas, corner.x() + TKitFixture::kSlotWidth, corner.y()),
              TKitFixture::kBackground)
        << "slot " << k;
  }
  EXPECT_EQ(PixelAt(canvas, 0, 0), TKitFixture::kBackground);
}

TEST(MainWindow, CounterIsBlueInsideItsBox) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  EXPECT_TRUE(AnyPixel(window->Canvas(), QRect(10, 6, 87, 26), kBlue));
  // This area is everything right of the box, from x 97 to 639, so a counter that runs over shows
  // up.
  EXPECT_FALSE(AnyPixel(window->Canvas(), QRect(97, 0, 543, 480), kBlue));
}

TEST(MainWindow, QuestionAndAnswerTextsAreDrawnInTheirPlaces) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  const QImage& canvas = window->Canvas();
  EXPECT_TRUE(AnyPixel(canvas, QRect(50, 60, 550, 90), kBlack));
  // Answer texts start 20 pixels right of the slot pictures.
  const int left = kSlotLeft + TKitFixture::kSlotWidth + 20;
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(AnyPixel(canvas, QRect(left, kSlotTop + kSlotStep * k - 5, 500, 35), kBlack))
        << "answer " << k;
  }
  // With two answers, the band of the third has to stay free of text.
  EXPECT_FALSE(AnyPixel(canvas, QRect(left, kSlotTop + kSlotStep * 2, 500, 35), kBlack));
  // adjusted() moves only the top edge, so the area runs from y 150 to 479: the slot column below
  // the question, where no text belongs.
  EXPECT_FALSE(AnyPixel(canvas, QRect(0, 0, left - 1, 480).adjusted(0, 150, 0, 0), kBlack));
}

TEST(MainWindow, ProgressBarFor17CorrectAnd18Wrong) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  window->Run().Correct = 17;
  window->Run().Errors = 18;
  // The counters were set directly, so nothing has redrawn the canvas yet.
  window->Paint();
  const QImage& canvas = window->Canvas();
  // The columns fit a bar of 260 pixels from x 7, each part cut down separately: 17 * 260 / 35 =
  // 126 green pixels end at 132, and 18 * 260 / 35 = 133 red ones end at 265. The two cuts lose
  // one pixel together, so column 266 stays background. The rows are 460 to 471.
  const struct {
    int X, Y;
    TRgb Colour;
  } pixels[] = {
      {7, 460, kGreen},
      {132, 460, kGreen},
      {132, 471, kGreen},
      {133, 460, kRed},
      {265, 471, kRed},
      {266, 465, TKitFixture::kBackground},
      {6, 465, TKitFixture::kBackground},
      {7, 459, TKitFixture::kBackground},
      {7, 472, TKitFixture::kBackground},
  };
  for (const auto& p : pixels) EXPECT_EQ(PixelAt(canvas, p.X, p.Y), p.Colour) << p.X << "," << p.Y;
}

TEST(MainWindow, FirstScreenHasNoBar) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  EXPECT_FALSE(AnyPixel(window->Canvas(), QRect(0, 455, 640, 25), kGreen));
  EXPECT_FALSE(AnyPixel(window->Canvas(), QRect(0, 455, 640, 25), kRed));
}

TEST(MainWindow, ResultsScreenShowsMarksThroughMasksAndTheThreeLines) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({2}));
  const auto window = t.Open();
  TTestRun& run = window->Run();
  run.Finished = 1;
  // Answered is 34 after the last of 35 answers, because the counter shows Answered + 1 and has to
  // stop at 35/35.
  run.Answered = 34;
  run.Correct = 35;
  run.Errors = 0;
  window->Paint();
  const QImage& canvas = window->Canvas();
  const int markY[] = {100, 180, 260};
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(PixelAt(canvas, 20, markY[m]), TKitFixture::kMarks[m]) << "mark " << m;
    // The mark's mask leaves this pixel clear, so the background has to show through instead of
    // the mark's own ground.
    EXPECT_EQ(PixelAt(canvas, 20 + TKitFixture::kMarkSize - 1, markY[m] + 5),
              TKitFixture::kBackground)
        << "mark " << m;
    EXPECT_TRUE(AnyPixel(canvas, QRect(90, markY[m], 540, 50), kBlack)) << "line " << m;
  }
  EXPECT_EQ(PixelAt(canvas, kSlotLeft, kSlotTop), TKitFixture::kBackground);
  // All 35 correct fill the whole 260 pixels, x 7 to 266, one column more than the mixed bar
  // reaches.
  EXPECT_EQ(PixelAt(canvas, 266, 465), kGreen);
  EXPECT_EQ(PixelAt(canvas, 267, 465), TKitFixture::kBackground);
}

TEST(MainWindow, EmptyBankShowsTheNoticeAndNoSlots) {
  TRunnerTestKit t;
  // No bank is written here, and that is no start failure: the window opens with a notice where
  // the question would be.
  const auto window = t.Open();
  const QImage& canvas = window->Canvas();
  EXPECT_TRUE(AnyPixel(canvas, QRect(50, 60, 550, 90), kBlack));
  EXPECT_TRUE(AnyPixel(canvas, QRect(10, 6, 87, 26), kBlue));
  EXPECT_EQ(PixelAt(canvas, kSlotLeft, kSlotTop), TKitFixture::kBackground);
  // The move comes first because a press counts only on a highlighted slot; without slots there is
  // nothing to highlight.
  MoveTo(*window, SlotCentre(0));
  Press(*window, SlotCentre(0));
  EXPECT_EQ(window->HoverSlot, -1);
  EXPECT_EQ(window->Run().Correct + window->Run().Errors, 0);
}

TEST(MainWindow, BankThatIsNoPlainFileGivesTheEmptyScreen) {
  // A pipe without a writer would block the start; a device would never end.
  TRunnerTestKit t;
  ASSERT_EQ(::mkfifo(t.Kit.Path("tests.dat").c_str(), 0600), 0);
  EXPECT_TRUE(t.Open()->Run().Bank->empty());
  // The name has to be free again, since create_symlink fails on an existing file.
  t.Kit.Remove("tests.dat");
  std::filesystem::create_symlink("/dev/zero", t.Kit.Dir() / "tests.dat");
  EXPECT_TRUE(t.Open()->Run().Bank->empty());
}

TEST(MainWindow, MoreThanFourAnswersShowFourSlots) {
  TRunnerTestKit t;
  t.Kit.WriteBank(TRunnerTestKit::BankOf({8}));
  const auto window = t.Open();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(PixelAt(window->Canvas(), kSlotLeft, kSlotTop + kSlotStep * k),
              TKitFixture::kPassive[k]);
  }
  // Of eight answers four are shown, and the correct one has to be among them, or the question
  // could not be answered correctly.
  EXPECT_LT(window->Run().CorrectSlot, 4);
}

}  // namespace
