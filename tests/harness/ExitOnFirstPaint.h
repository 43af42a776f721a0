// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

// Once a top-level window of the application has been painted, hands it to exit,
// which gives the program's own exit command, as a user would at first sight of the
// window. A program that shows nothing within a minute is ended with status 3.
void ExitOnFirstPaint(std::function<void(QWidget* window)> exit);
