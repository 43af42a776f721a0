// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "kit/class/ClassMessages.h"
#include "runner/ui/MainWindow.h"
#include "tests/common/KitFixture.h"
#include "tests/common/ScriptedRandom.h"

// What the runner's window tests share: a kit, a scripted random source, a window on
// them, and ways to point, click and read pixels.
struct TRunnerTestKit {
  // A bank whose questions have these answer counts, written as "tests.dat".
  static std::string BankOf(const std::vector<int>& answerCounts);

  TKitFixture Kit;
  TScriptedRandom Random;

  // The window on the kit; the verdict pause is shortened to nothing.
  std::unique_ptr<TMainWindow> Open();
};

// What a local run's window shows for the screen a class server sent: a bank of that
// one question, its answers in the served slot order (the correct one dealt into
// slot 0, so every slot shows the answer of its own index), and the served counters;
// with the pointer over a slot, that slot highlighted.
QImage LocalCanvasOf(const TClassScreen& screen, int hoverSlot = -1);

TRgb PixelAt(const QImage& image, int x, int y);
// True when some pixel of the rectangle (left, top, width, height) has this colour.
bool AnyPixel(const QImage& image, const QRect& area, TRgb colour);

void MoveTo(QWidget& widget, QPoint point);
void Press(QWidget& widget, QPoint point, Qt::MouseButton button = Qt::LeftButton,
           qint64 timestamp = 0);
// The centre of slot k's picture in the fixture kit.
QPoint SlotCentre(int k);

// One line of text as a screen is to show it: the whole line drawn with its cell's
// top-left corner at Corner, then clipped to Clip.
struct TExpectedLine {
  int Cell;  // the font's cell height
  QColor Colour;
  QString Text;
  QPoint Corner;
  QRect Clip;
};
// The runner's font of this cell height.
QFont ScreenFont(int cell);
// The fixture's background, of this size, with the lines drawn on it.
QImage ExpectedLines(QSize size, const std::vector<TExpectedLine>& lines);
