// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// While the runner waits (for its server's verdict, or through a verdict's second), the
// pupil's clicks and keys answer nothing: while it lives, every input event of the
// application is thrown away, and at its end so is the input the window system held
// back meanwhile (a loop that takes no user input only puts it off), so none of it
// reaches the question shown next. Owns nothing else; one may nest inside another.
class TInputHold : public QObject {
 public:
  TInputHold();
  ~TInputHold() override;
  TInputHold(const TInputHold&) = delete;
  TInputHold& operator=(const TInputHold&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
