// SPDX-License-Identifier: GPL-3.0-or-later
// A bare Qt Widgets program: one 640 x 480 window, painted white, left open until it is
// ended from outside. The yardstick for the runner's start-up.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class TBareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TBareWindow window;
  window.resize(640, 480);
  window.show();
  return QApplication::exec();
}
