// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include "launcher/Form1.h"
#include "launcher/PupilDialog.h"
#include "tests/common/ScratchDir.h"
#include "tests/launcher/Form1Fixture.h"
#include "tests/launcher/ModalBox.h"

namespace fs = std::filesystem;

namespace {

// Windows-1251: "География", "Арифметика", "БАНКИ\ГЕОГРАФИЯ.DAT".
const std::string kGeografia = "\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF";
const std::string kArifmetika = "\xC0\xF0\xE8\xF4\xEC\xE5\xF2\xE8\xEA\xE0";
const std::string kBanksGeografia =
    "\xC1\xC0\xCD\xCA\xC8\\\xC3\xC5\xCE\xC3\xD0\xC0\xD4\xC8\xDF.DAT";

// Equal but for the rounding of a style's shading.
bool Near(const QColor& a, const QColor& b) {
  // Each channel may differ by up to 4: 240 against 244 is near, 240 against 245 is not. Alpha is
  // not compared.
  return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
         std::abs(a.blue() - b.blue()) <= 4;
}

TEST_F(Form1Test, DesignProperties) {
  // The catalogue alternates lines: a title, then the file name of its bank. Two pairs give two
  // rows in the list and two entries in FileNames, with the same index for both.
  TForm1& form = Open("First\r\nfirst.dat\r\nSecond\r\nsecond.dat\r\n");
  EXPECT_EQ(form.windowTitle(), QString("Компьютерные тесты"));
  EXPECT_EQ(form.size(), QSize(570, 406));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::MSWindowsFixedSizeDialogHint);

  EXPECT_EQ(form.ExitBtn->text(), QString("Выход"));
  EXPECT_EQ(form.RunBtn->text(), QString("Запуск"));
  EXPECT_FALSE(form.RunBtn->isDefault());
  EXPECT_FALSE(form.RunBtn->autoDefault());
  EXPECT_EQ(form.font().pixelSize(), 13);
  EXPECT_EQ(form.RunBtn->font().family(), QString("MS Sans Serif"));

  const QFont listFont = form.List->font();
  EXPECT_EQ(listFont.family(), QString("Times New Roman"));
  EXPECT_EQ(listFont.pixelSize(), 30);
  EXPECT_TRUE(listFont.bold());
  EXPECT_TRUE(listFont.italic());
  // A metric-compatible serif face stands in where Times New Roman is missing.
  const QString face = QFontInfo(listFont).family();
  EXPECT_TRUE(face == "Times New Roman" || face == "Liberation Serif") << face.toStdString();

  EXPECT_EQ(RowCount(form), 2);
  EXPECT_EQ(RowText(form, 1), QString("Second"));
  EXPECT_EQ(SelectedRow(form), 0);
  EXPECT_EQ(form.List->currentIndex().row(), 0);
  EXPECT_EQ(form.FileNames, (std::vector<std::string>{"first.dat", "second.dat"}));
  EXPECT_TRUE(boxes_.empty());

  // Without a window frame the layout rules see a title bar and a border of 0.
  EXPECT_EQ(form.List->geometry(), QRect(8, 8, 554, 340));
  // The form has not been shown, so all 570 by 406 pixels are client area: the list above takes
  // 570 - 2 * 8 = 554 of the width. Compare the shown form in the next test, where the frame takes
  // its share.
  EXPECT_EQ(form.RunBtn->geometry(), QRect(144, 358, 93, 33));
  EXPECT_EQ(form.ExitBtn->geometry(), QRect(334, 358, 93, 33));
}

TEST_F(Form1Test, ShowsCentredAtItsOuterDesignSize) {
  TForm1& form = Show(Open("First\r\nfirst.dat\r\n"));
  // The offscreen platform frames its windows with 2 pixels on every side and no
  // title bar; the layout rules see a border of 2 and a title bar of 0.
  ASSERT_EQ(form.frameGeometry().marginsRemoved(QMargins(2, 2, 2, 2)), form.geometry());
  // The design size is the outer one here. The frame takes 2 pixels on each side, which leaves a
  // client area of 566 by 402, and the list is 566 - 2 * 8 = 550 wide instead of 554.
  EXPECT_EQ(form.frameGeometry().size(), QSize(570, 406));
  const QRect screen = form.screen()->availableGeometry();
  // manhattanLength adds the horizontal and vertical distances, so the centre may be off by one
  // pixel in one direction, which rounding of odd sizes can cause, but not in both.
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 1);
  EXPECT_EQ(form.List->geometry(), QRect(8, 8, 550, 340));
  EXPECT_EQ(form.RunBtn->geometry(), QRect(144, 358, 93, 33));
  EXPECT_EQ(form.ExitBtn->geometry(), QRect(334, 358, 93, 33));

  // resize sets the client area, which grows from 566 by 402 to 766 by 502. The list takes all of
  // the extra 200 by 100. The buttons keep their size and move down by 100, and right by 66 and
  // 133, about one third and two thirds of the extra width.
  form.resize(766, 502);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.RunBtn->geometry(), QRect(210, 458, 93, 33));
  EXPECT_EQ(form.ExitBtn->geometry(), QRect(467, 458, 93, 33));
  EXPECT_EQ(form.List->geometry(), QRect(8, 8, 750, 440));
}

TEST_F(Form1Test, ListShowsTitlesOnTheButtonFaceColour) {
  TForm1& form = Show(Open("First\r\nfirst.dat\r\n"));
  EXPECT_EQ(form.focusWidget(), form.List);
  const QImage image = form.grab().toImage();
  // The row's rectangle is in the coordinates of the list's viewport, while the grabbed image is
  // in those of the form, so it has to be mapped before its pixels can be looked up.
  const QRect firstRow =
      RowRect(form, 0).translated(form.List->viewport()->mapTo(&form, QPoint(0, 0)));
  EXPECT_GE(firstRow.height(), 30);
  // Below the only title, the empty part of the list.
  EXPECT_TRUE(
      Near(image.pixelColor(300, firstRow.bottom() + 40), form.palette().color(QPalette::Button)));
  // The selected first title, past the end of its text.
  EXPECT_TRUE(Near(image.pixelColor(firstRow.right() - 3, firstRow.center().y()),
                   form.palette().color(QPalette::Highlight)));
}

TEST_F(Form1Test, TabOrderIsListExitRun) {
  TForm1& form = Show(Open("First\r\nfirst.dat\r\n"));
  form.List->setFocus();
  // Each Tab goes to the control that should hold the focus by then, and the third one must wrap
  // round to the list. QApplication::focusWidget needs an active window, which Show waits for.
  QTest::keyClick(form.List, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form.ExitBtn);
  QTest::keyClick(form.ExitBtn, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form.RunBtn);
  QTest::keyClick(form.RunBtn, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form.List);
}

TEST_F(Form1Test, EscapeExitsFromEveryControl) {
  for (const int focused : {0, 1, 2}) {
    // A plain Esc hides the form, so each control gets a new one. Open replaces form_, which
    // destroys the form of the pass before; no reference to it may be kept across passes.
    TForm1& form = Show(Open("First\r\nfirst.dat\r\n"));
    QWidget* control[] = {form.List, form.ExitBtn, form.RunBtn};
    control[focused]->setFocus();
    // The keys with a modifier come first, while the form is still open; after the plain Esc they
    // would prove nothing.
    QTest::keyClick(control[focused], Qt::Key_Escape, Qt::ShiftModifier);
    QTest::keyClick(control[focused], Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(form.isVisible()) << "with a modifier, control " << focused;
    QTest::keyClick(control[focused], Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible()) << "control " << focused;
  }
}

TEST_F(Form1Test, RunCopiesTheSelectedBankAndStartsTheRunner) {
  Write("first.dat", "Q1\r\n1\r\nA\r\n");
  Write("second.dat", std::string(20000, 's'));
  Write("tests.dat", "stale");
  TForm1& form = Show(Open("First\r\nfirst.dat\r\nSecond\r\nsecond.dat\r\n"));
  SelectRow(form, 1);
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  // The stub runner logs the size of the tests.dat it finds. 20000 shows that the whole second
  // bank had replaced the 5 stale bytes by the time the runner looked.
  EXPECT_EQ(Runs(1), std::vector<std::string>{RunLine(20000)});
  EXPECT_TRUE(Read("tests.dat") == std::string(20000, 's'));
  EXPECT_EQ(SelectedRow(form), 1);

  // A double click on the first title runs it the same way: one more runner.
  const QPoint first = RowRect(form, 0).center();
  QTest::mouseDClick(form.List->viewport(), Qt::LeftButton, {}, first);
  // The first bank is 4 + 3 + 3 = 10 bytes with its line ends, so the sizes also tell which title
  // was run.
  EXPECT_EQ(Runs(2), (std::vector<std::string>{RunLine(20000), RunLine(10)}));
  EXPECT_EQ(Read("tests.dat"), "Q1\r\n1\r\nA\r\n");
  EXPECT_TRUE(boxes_.empty());
}

// Set up before the click that brings the box up. The act has to close the box itself, so each one
// used here ends with the Enter or Esc that does so.
void WhenPupilAsked(std::function<void(TPupilDialog&)> act) {
  WhenModal<TPupilDialog>(std::move(act));
}

TEST_F(Form1Test, WithAJournalTheRunAsksWhoTakesTheTestAndTellsTheRunner) {
  // This folder is what makes a run ask for the pupil; the tests that do not create it expect the
  // runner to start straight from the click.
  fs::create_directories(dir_ / "Results");
  Write("first.dat", "Q1\r\n1\r\nA\r\n");
  TForm1& form = Show(Open((kGeografia + "\r\nfirst.dat\r\n").c_str()));
  WhenPupilAsked([&](TPupilDialog& box) {
    EXPECT_EQ(box.TitleLabel->text(), QStringLiteral("Тест: «География»"));
    EXPECT_EQ(box.NameEdit->text(), "");
    EXPECT_EQ(box.focusWidget(), box.NameEdit);
    EXPECT_FALSE(box.OkButton->isEnabled()) << "a name is required";
    QTest::keyClick(box.NameEdit, Qt::Key_Return);
    EXPECT_TRUE(box.isVisible()) << "Enter without a name closed the box";
    QTest::keyClicks(box.NameEdit, "   ");
    EXPECT_FALSE(box.OkButton->isEnabled()) << "blanks are no name";
    box.NameEdit->clear();
    // Typed as the keyboard would insert it (the test's key events are ASCII only).
    box.NameEdit->insert(QStringLiteral("  Иванов Пётр "));
    box.ClassEdit->insert(QStringLiteral(" 7А "));
    QTest::keyClick(box.ClassEdit, Qt::Key_Return);
  });
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  EXPECT_EQ(Runs(1), std::vector<std::string>{RunLine(10)});
  // The line holds name, class and title, separated by tabs. The blanks typed around the name and
  // the class are gone, and the title, Windows-1251 in the catalogue, arrives as UTF-8.
  EXPECT_EQ(Read("stub-pupils.txt"), "Иванов Пётр\t7А\tГеография\n");

  // The next run starts with no name, so the next pupil cannot take the last one's,
  // and with the class as it was; Esc cancels it and starts nothing.
  WhenPupilAsked([&](TPupilDialog& box) {
    EXPECT_EQ(box.NameEdit->text(), "");
    EXPECT_EQ(box.ClassEdit->text(), QStringLiteral("7А"));
    EXPECT_FALSE(box.OkButton->isEnabled());
    QTest::keyClick(box.NameEdit, Qt::Key_Escape);
  });
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  // One line is already in the log, so Runs only waits out its settling time; a second line would
  // mean that the cancelled box still started a runner.
  EXPECT_EQ(Runs(1).size(), 1u);
  EXPECT_TRUE(form.isVisible()) << "Esc in the pupil box must not end the launcher";

  // A name or a class over 100 letters is refused with a message, never cut: Enter
  // does nothing until it is shortened; exactly 100 letters (blanks around them not
  // counted) pass whole.
  const QString longest = QString(99, QChar(0x0416)) + QChar(0x042F);  // "ЖЖ...Я", 100
  WhenPupilAsked([&](TPupilDialog& box) {
    EXPECT_FALSE(box.TooLongLabel->isVisible());
    // 101 letters, one over the limit.
    box.NameEdit->insert(longest + QChar(0x0416));
    EXPECT_TRUE(box.TooLongLabel->isVisible());
    EXPECT_EQ(box.TooLongLabel->text(),
              QStringLiteral("Фамилия и имя длиннее 100 знаков: сократите их."));
    EXPECT_FALSE(box.OkButton->isEnabled());
    QTest::keyClick(box.NameEdit, Qt::Key_Return);
    // Calling accept directly goes past both the disabled button and the Enter key, so the box
    // must check the name again by itself.
    box.accept();
    EXPECT_TRUE(box.isVisible()) << "a name over the limit was taken";
    EXPECT_EQ(box.NameEdit->text(), longest + QChar(0x0416)) << "the name was cut";

    // With a short name in place, only the class of 101 letters can cause the message, which must
    // now speak of the class.
    box.NameEdit->setText(QStringLiteral("Петров"));
    box.ClassEdit->setText(QString(101, QChar(0x0410)));
    EXPECT_EQ(box.TooLongLabel->text(), QStringLiteral("Класс длиннее 100 знаков: сократите его."));
    EXPECT_FALSE(box.OkButton->isEnabled());
    box.ClassEdit->setText(QStringLiteral("7А"));
    EXPECT_FALSE(box.TooLongLabel->isVisible());

    // 1 + 100 + 2 = 103 characters in the field, but 100 once the outer blanks are taken off, so
    // the name passes.
    box.NameEdit->setText(QStringLiteral(" ") + longest + QStringLiteral("  "));
    EXPECT_TRUE(box.OkButton->isEnabled());
    QTest::keyClick(box.NameEdit, Qt::Key_Return);
  });
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  EXPECT_EQ(Runs(2).size(), 2u);
  const std::string pupils = Read("stub-pupils.txt");
  // The line break before and the tab after pin the name at both ends: a blank left in front, or a
  // lost last letter, which differs from the other 99, would make the search fail.
  EXPECT_NE(pupils.find("\n" + longest.toStdString() + "\t7А\t"), std::string::npos) << pupils;
  EXPECT_TRUE(boxes_.empty());
}

// The catalogue's title is text, never markup, whatever it holds.
TEST(PupilDialog, ShowsTheTitleAsPlainText) {
  const TPupilDialog box(QStringLiteral("<b>Физика</b> & <i>химия</i>"), QString());
  // Left at its default, a QLabel guesses the format and would take these tags for rich text.
  // text() returns the string as it was set whatever the format, so this check is the one that
  // shows the tags are not interpreted.
  EXPECT_EQ(box.TitleLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(box.TitleLabel->text(), QStringLiteral("Тест: «<b>Физика</b> & <i>химия</i>»"));
}

TEST_F(Form1Test, EnterOnTheListDoesNotRun) {
  Write("first.dat", "bank");
  Write("tests.dat", "stale");
  TForm1& form = Show(Open("First\r\nfirst.dat\r\n"));
  form.List->setFocus();
  // Qt has separate codes for the main Enter key (Key_Return) and the one on the keypad
  // (Key_Enter), so both are tried.
  QTest::keyClick(form.List, Qt::Key_Return);
  QTest::keyClick(form.List, Qt::Key_Enter);
  EXPECT_TRUE(Runs(0).empty());
  // The untouched tests.dat shows that no copy was begun either, which the empty run log alone
  // would not tell.
  EXPECT_EQ(Read("tests.dat"), "stale");
  EXPECT_TRUE(form.isVisible());
}

TEST_F(Form1Test, EnterClicksTheFocusedButton) {
  Write("first.dat", "bank");
  TForm1& form = Show(Open("First\r\nfirst.dat\r\n"));
  form.RunBtn->setFocus();
  QTest::keyClick(form.RunBtn, Qt::Key_Return);
  EXPECT_EQ(Runs(1), std::vector<std::string>{RunLine(4)});
  QTest::keyClick(form.RunBtn, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(Runs(2).size(), 2u);
  // Held down, the key clicks once.
  QTest::sendKeyEvent(QTest::KeyAction::Press, form.RunBtn, Qt::Key_Return, '\r', Qt::NoModifier);
  // The last argument marks the event as an auto-repeat, which is what a held key sends between
  // its press and its release.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
  QApplication::sendEvent(form.RunBtn, &repeat);
  QTest::sendKeyEvent(QTest::KeyAction::Release, form.RunBtn, Qt::Key_Return, '\r', Qt::NoModifier);
  // Three runs in all: Return, keypad Enter and the held key, whose repeat added none.
  EXPECT_EQ(Runs(3).size(), 3u);
  EXPECT_TRUE(boxes_.empty());

  form.ExitBtn->setFocus();
  QTest::keyClick(form.ExitBtn, Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  // Still three: Enter on the exit button closed the form without also reaching the run button.
  EXPECT_EQ(Runs(3).size(), 3u);
}

TEST_F(Form1Test, ListKeepsItsSelection) {
  Write("first.dat", "bank 1");
  Write("second.dat", "bank two");
  TForm1& form = Show(Open("First\r\nfirst.dat\r\nSecond\r\nsecond.dat\r\n"));
  QWidget* rows = form.List->viewport();
  const QPoint below(RowRect(form, 1).center().x(), RowRect(form, 1).bottom() + 40);
  // The point 40 pixels under the last title must still lie inside the viewport, or the clicks
  // below would not test the empty part of the list.
  ASSERT_LT(below.y(), rows->height());
  QTest::mouseClick(rows, Qt::LeftButton, {}, RowRect(form, 1).center());
  ASSERT_EQ(SelectedRow(form), 1);

  const struct {
    const char* Name;
    std::function<void()> Act;
  } steps[] = {
      {"click below the titles", [&] { QTest::mouseClick(rows, Qt::LeftButton, {}, below); }},
      {"right click below the titles",
       [&] { QTest::mouseClick(rows, Qt::RightButton, {}, below); }},
      {"drag from the title to below the titles",
       [&] {
         QTest::mousePress(rows, Qt::LeftButton, {}, RowRect(form, 1).center());
         // A move in the middle of a drag: no button changed with this event, hence NoButton,
         // while the left one is still held down.
         QMouseEvent move(QEvent::MouseMove, below, rows->mapToGlobal(below), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(rows, &move);
         QTest::mouseRelease(rows, Qt::LeftButton, {}, below);
       }},
      {"Ctrl+click on the selected title",
       [&] {
         QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, RowRect(form, 1).center());
       }},
      {"Ctrl+Space", [&] { QTest::keyClick(form.List, Qt::Key_Space, Qt::ControlModifier); }},
  };
  // The steps share one form and each relies on row 1 being selected when it starts, so after a
  // failure the later steps may fail for the same cause.
  for (const auto& step : steps) {
    step.Act();
    EXPECT_EQ(SelectedRow(form), 1) << step.Name;
  }
  EXPECT_EQ(form.focusWidget(), form.List);

  // The run button and a double click below the titles run the selected title.
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  QTest::mouseDClick(rows, Qt::LeftButton, {}, below);
  // The second bank, "bank two", has 8 bytes and the first, "bank 1", has 6, so both runs took the
  // selected title.
  EXPECT_EQ(Runs(2), (std::vector<std::string>{RunLine(8), RunLine(8)}));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(SelectedRow(form), 1);

  // A click on another title still selects it, with Ctrl or without.
  QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, RowRect(form, 0).center());
  EXPECT_EQ(SelectedRow(form), 0);
  QTest::mouseClick(rows, Qt::LeftButton, {}, RowRect(form, 1).center());
  EXPECT_EQ(SelectedRow(form), 1);
}

TEST_F(Form1Test, TitleWithoutFileNameReportsItsIndex) {
  Write("a.dat", "bank a");
  Write("tests.dat", "stale");
  const struct {
    const char* Name;
    const char* Catalogue;
    int Row;  // -1: nothing selected
    const char* Text;
  } cases[] = {
      {"empty catalogue", "", -1, "List index out of bounds (-1)"},
      {"blank catalogue", " \r\n\t\r\n", -1, "List index out of bounds (-1)"},
      {"third of three titles", "A\r\na.dat\r\nB\r\na.dat\r\nC\r\n", 2,
       "List index out of bounds (2)"},
      {"selection cleared", "A\r\na.dat\r\n", -1, "List index out of bounds (-1)"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    TForm1& form = Open(c.Catalogue);
    // The third case has three titles but two file names, so row 2 lies outside the valid indexes
    // 0 and 1. A row of -1 clears the selection, and the message then gives -1.
    SelectRow(form, c.Row);
    form.RunBtnClick();
    EXPECT_EQ(boxes_, (std::vector<TBox>{{"Quizmenu", c.Text}})) << c.Name;
    // The tests.dat written at the start is gone after the first case, although there was no bank
    // to replace it; the later cases check that none is made.
    EXPECT_FALSE(fs::exists(dir_ / "tests.dat")) << c.Name;
  }
  EXPECT_TRUE(Runs(0).empty());

  // The titles that have a file name still run.
  boxes_.clear();
  TForm1& form = Open("A\r\na.dat\r\nB\r\na.dat\r\nC\r\n");
  SelectRow(form, 1);
  form.RunBtnClick();
  // "bank a" is 6 bytes. A last title without a file name does not spoil the complete pairs before
  // it.
  EXPECT_EQ(Runs(1), std::vector<std::string>{RunLine(6)});
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Form1Test, CatalogueThatCannotBeOpenedEndsTheLauncher) {
  // The missing file has to come first, because the folder made in the second pass stays. A folder
  // under the catalogue's name counts as one that cannot be opened.
  for (const bool asFolder : {false, true}) {
    boxes_.clear();
    if (asFolder) fs::create_directories(dir_ / "TESTINFO.DAT");
    TForm1& form = Open(nullptr);
    EXPECT_FALSE(form.CatalogueOpened()) << asFolder;
    EXPECT_EQ(boxes_, (std::vector<TBox>{{"Ошибка", "Не удалось открыть файл TESTINFO.DAT"}}))
        << asFolder;
    EXPECT_EQ(RowCount(form), 0);
  }
}

// Building the window reads nothing and shows no box: the catalogue, and its box when
// it cannot be opened, come with FormCreate.
TEST_F(Form1Test, BuildingTheWindowReadsNothingAndShowsNoBox) {
  Write("TESTINFO.DAT", "First\r\nfirst.dat\r\n");
  std::vector<TBox> boxes;
  TLauncherSetup setup;
  setup.Directory = dir_ / "no such kit";
  setup.ErrorBox = [&boxes](const QString& caption, const QString& text) {
    boxes.push_back({caption, text});
  };
  TForm1 missing(setup);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(RowCount(missing), 0);
  // The error box appears only now, so ErrorBox must be set, and what it captures must be alive,
  // when FormCreate is called.
  missing.FormCreate();
  EXPECT_EQ(boxes, (std::vector<TBox>{{"Ошибка", "Не удалось открыть файл TESTINFO.DAT"}}));

  setup.Directory = dir_;
  TForm1 form(setup);
  // This time the catalogue exists, and still the list is empty until FormCreate has run.
  EXPECT_EQ(RowCount(form), 0);
  form.FormCreate();
  EXPECT_EQ(RowCount(form), 1);
}

TEST_F(Form1Test, CatalogueReadErrorGoesToTheGeneralReport) {
  // /proc/self/mem opens, but reading its first page fails.
  fs::create_symlink("/proc/self/mem", dir_ / "TESTINFO.DAT");
  TForm1& form = Open(nullptr);
  // Opening and reading are told apart: a failed read still counts as opened, and its box has the
  // caption Quizmenu instead of the one for a file that cannot be opened.
  EXPECT_TRUE(form.CatalogueOpened());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].Caption, QString("Quizmenu"));
  EXPECT_TRUE(boxes_[0].Text.startsWith("TESTINFO.DAT: ")) << boxes_[0].Text.toStdString();
  EXPECT_EQ(SelectedRow(form), -1);
  form.RunBtnClick();
  // The click adds a second box after the one for the read error, hence back().
  EXPECT_EQ(boxes_.back().Text, QString("List index out of bounds (-1)"));
}

TEST_F(Form1Test, CatalogueMadeOnWindowsWorksUnchanged) {
  // The catalogue in another case, its names in Windows-1251 with backslashes and
  // capitals; the files in UTF-8 with other capitals.
  const std::string bank = "Q\r\n1\r\n\xC4\xE0\r\n";
  Write("Банки/География.dat", bank);
  // The catalogue is written here under its lower-case name and Open gets nullptr, so no
  // TESTINFO.DAT is made beside it that would be found first.
  Write("testinfo.dat", kGeografia + "\r\n" + kBanksGeografia + "\r\n" + kArifmetika +
                            "\r\n\xC0\xD0\xC8\xD4\xCC.DAT\r\n");
  TForm1& form = Open(nullptr);
  ASSERT_TRUE(form.CatalogueOpened());
  ASSERT_EQ(RowCount(form), 2);
  EXPECT_EQ(RowText(form, 0), QString("География"));
  EXPECT_EQ(RowText(form, 1), QString("Арифметика"));
  form.RunBtnClick();
  EXPECT_EQ(Runs(1), std::vector<std::string>{RunLine(bank.size())});
  // Titles and file names are converted from Windows-1251, but the bank itself is copied byte for
  // byte, with its two Cyrillic letters left as they were.
  EXPECT_EQ(Read("tests.dat"), bank);

  // A missing bank is named as the catalogue writes it.
  SelectRow(form, 1);
  form.RunBtnClick();
  EXPECT_EQ(boxes_, (std::vector<TBox>{{"Ошибка", "Не удалось открыть файл АРИФМ.DAT"}}));
  // The copy from the first run is gone too, so after a missing bank no earlier test is left in
  // its place.
  EXPECT_FALSE(fs::exists(dir_ / "tests.dat"));
  EXPECT_EQ(Runs(1).size(), 1u);
}

TEST_F(Form1Test, FailedHandOffIsReportedAndStartsNoRunner) {
  fs::create_directories(dir_ / "folder.dat");
  Write("good.dat", "bank");
  // The bank opens but cannot be read. The copy has one result for read and write errors, so the
  // box for this case names tests.dat, not the bank.
  fs::create_symlink("/proc/self/mem", dir_ / "unreadable.dat");
  fs::create_symlink("/dev/zero", dir_ / "zero.dat");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.dat").c_str(), 0600), 0);
  const struct {
    const char* Name;
    const char* FileName;
    bool TestsIsFolder;
    fs::path Runner;
    const char* Text;
  } cases[] = {
      {"missing bank", "missing.dat", false, STUB_RUNNER, "Не удалось открыть файл missing.dat"},
      {"bank is a folder", "folder.dat", false, STUB_RUNNER, "Не удалось открыть файл folder.dat"},
      {"bank is a device", "zero.dat", false, STUB_RUNNER, "Не удалось открыть файл zero.dat"},
      {"bank is a pipe without a writer", "pipe.dat", false, STUB_RUNNER,
       "Не удалось открыть файл pipe.dat"},
      {"read error in the bank", "unreadable.dat", false, STUB_RUNNER,
       "Не удалось записать файл tests.dat"},
      {"tests.dat cannot be replaced", "good.dat", true, STUB_RUNNER,
       "Не удалось записать файл tests.dat"},
      {"runner missing", "good.dat", false, dir_ / "no-runner",
       "Не удалось запустить программу quizrun"},
      {"no runner found", "good.dat", false, "", "Не удалось запустить программу quizrun"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    // A case may leave a file or a folder with something in it under this name; remove_all clears
    // either, so each case starts from the state it asks for.
    fs::remove_all(dir_ / "tests.dat");
    if (c.TestsIsFolder) {
      fs::create_directories(dir_ / "tests.dat" / "inside");
    } else {
      Write("tests.dat", "stale");
    }
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // Open to write the catalogue from its pointer.
    TForm1& form = Open(("Test\r\n" + std::string(c.FileName) + "\r\n").c_str(), c.Runner);
    form.RunBtnClick();
    EXPECT_EQ(boxes_, (std::vector<TBox>{{"Ошибка", c.Text}})) << c.Name;
    // With a usable runner, a failed hand-off must also take the stale tests.dat away. The folder
    // is left out because it cannot be replaced, and the two cases without a runner because their
    // bank is good and only the start fails.
    if (!c.TestsIsFolder && c.Runner == STUB_RUNNER) {
      EXPECT_FALSE(fs::exists(dir_ / "tests.dat")) << c.Name;
    }
  }
  EXPECT_TRUE(Runs(0).empty());
  // Nothing but what the test made: no temporary copy is left behind.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // The names the stub runner writes to, such as stub-runs.txt, are not in the list either, so a
    // runner started by mistake would show up here as well.
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "TESTINFO.DAT" || name == "folder.dat" || name == "good.dat" ||
                name == "unreadable.dat" || name == "zero.dat" || name == "pipe.dat" ||
                name == "tests.dat")
        << name;
  }
}

}  // namespace
