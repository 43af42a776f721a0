// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

// Acts on the next modal box of this kind once it is up (it runs a modal loop of its
// own, so the test cannot act on it in line); fails the test when none comes within
// about four seconds.
template <class TBox>
void WhenModal(std::function<void(TBox&)> act, int tries = 0) {
  QTimer::singleShot(20, [act = std::move(act), tries]() mutable {
    if (auto* box = qobject_cast<TBox*>(QApplication::activeModalWidget());
        box && box->isVisible()) {
      act(*box);
      return;
    }
    if (tries > 200) {
      ADD_FAILURE() << "no modal box of the kind expected";
      return;
    }
    WhenModal<TBox>(std::move(act), tries + 1);
  });
}
