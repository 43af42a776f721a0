// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/ui/AboutWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "runner/ui/KitPicture.h"
#include "kit/screen/ScreenTable.h"

TAboutWindow::TAboutWindow(QWidget* parent, const std::filesystem::path& kitDirectory)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  AboutBitmap = LoadKitPicture(kitDirectory, kAboutFile);
  setModal(true);
  setWindowTitle(QString());
  SetupWindow();
}

QPoint TAboutWindow::CentredOn(QRect window, QSize picture) {
  return QPoint(window.x() + (window.width() - picture.width()) / 2,
                window.y() + (window.height() - picture.height()) / 2);
}

void TAboutWindow::SetupWindow() {
  setFixedSize(AboutBitmap.size());
  if (parentWidget()) move(CentredOn(parentWidget()->geometry(), AboutBitmap.size()));
}

void TAboutWindow::showEvent(QShowEvent* event) {
  // The window manager may have placed the box meanwhile: put it back.
  SetupWindow();
  QDialog::showEvent(event);
}

void TAboutWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, AboutBitmap);
}

void TAboutWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) accept();
}

// Enter and Esc leave the box open; only a click or a close request ends it.
void TAboutWindow::keyPressEvent(QKeyEvent* event) { event->accept(); }
