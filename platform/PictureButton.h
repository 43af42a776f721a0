// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QImage>

// A push button drawn from two pictures: its up face, and its pressed face while the
// button is held down. Reports a click with its command number. Knows nothing of
// what the command does.
class TPictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  TPictureButton(int command, const QImage& upFace, const QImage& pressedFace, QWidget* parent);
  int Command() const { return command_; }

 signals:
  void CommandClicked(int command);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int command_;
  QImage upFace_;
  QImage pressedFace_;
};
