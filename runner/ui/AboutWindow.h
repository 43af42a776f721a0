// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QImage>

#include <filesystem>

// The About box: a borderless modal window showing "about.bmp", centred on the main
// window, closed by a left click or a close request (the keyboard does not close it).
// Owns its picture, read anew each time a box is made.
class TAboutWindow : public QDialog {
  Q_OBJECT

 public:
  // Reads the picture; throws TPlatformFailure when it is missing or broken.
  TAboutWindow(QWidget* parent, const std::filesystem::path& kitDirectory);

  // The box's top-left corner for a picture of this size over a window placed so.
  static QPoint CentredOn(QRect window, QSize picture);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetupWindow();

  QImage AboutBitmap;
};
