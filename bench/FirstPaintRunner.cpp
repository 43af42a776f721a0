// Starts the runner's application in the current directory and ends it once its main
// window has been painted: the start-up cost a pupil waits for.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "runner/ui/MainApp.h"

namespace {

// Quits once a top-level window has been painted.
class TQuitAfterFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      QTimer::singleShot(0, [] { QApplication::exit(0); });
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TQuitAfterFirstPaint quit;
  application.installEventFilter(&quit);
  TMainApp runner("Zorvan", argc, argv);
  return runner.Run();
}
