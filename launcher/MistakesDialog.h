// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <string>

#include "kit/class/ClassMessages.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The window that shows a pupil their own mistakes in a finished run of a class test,
// once the teacher has released them: the test and how many, then every question got
// wrong with the pupil's answer and the right one, in a box that scrolls. Everything is
// plain text, never markup. Not modal: the launcher goes on beside it.
class TMistakesDialog : public QDialog {
  Q_OBJECT

 public:
  TMistakesDialog(const std::string& title, const TMistakesReply& reply, QWidget* parent = nullptr);

  QLabel* HeadingLabel;
  QPlainTextEdit* MistakesView;
  QPushButton* CloseButton;
};
