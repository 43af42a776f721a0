// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/harness/ExitOnFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace {

// Valgrind slows start-up tenfold: a minute is far beyond any real start.
constexpr int kNoPaintMs = 60000;
constexpr int kNoPaintStatus = 3;

// Sees every event of the application while installed as its filter, and calls exit_ for the first
// top-level widget that gets a paint event. Paints of child widgets fail the isWindow test and
// leave seen_ unset.
class TFirstPaintWatch : public QObject {
 public:
  explicit TFirstPaintWatch(std::function<void(QWidget*)> exit) : exit_(std::move(exit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow()) {
        // Set before the timer fires, so a repaint in between does not queue a second exit. With
        // widget as the timer's context, the call is dropped if the window is destroyed first.
        seen_ = true;
        // Let the paint finish first, as the user's click would.
        QTimer::singleShot(0, widget, [this, widget] { exit_(widget); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(QWidget*)> exit_;
  bool seen_ = false;
};

}  // namespace

void ExitOnFirstPaint(std::function<void(QWidget* window)> exit) {
  // The application object must exist by now, as instance() is null before that.
  QCoreApplication* application = QCoreApplication::instance();
  auto* watch = new TFirstPaintWatch(std::move(exit));
  watch->setParent(application);
  application->installEventFilter(watch);
  QTimer::singleShot(kNoPaintMs, application, [] {
    std::fprintf(stderr, "harness: no window was painted\n");
    QCoreApplication::exit(kNoPaintStatus);
  });
}
