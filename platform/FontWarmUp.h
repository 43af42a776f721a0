// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <thread>

// Fills Qt's font database on a second thread while the program goes on with its start
// (pictures, bank, canvas). Filling it means fontconfig reading all its settings, about
// 7 ms that the first letters drawn would otherwise wait for. Qt's font database is
// safe to use from any thread; whoever asks for a font meanwhile waits for the filling
// to end. Needs the QGuiApplication, which must outlive this.
class TFontWarmUp {
 public:
  explicit TFontWarmUp(const QString& face);
  // Waits for the filling to end.
  ~TFontWarmUp();
  TFontWarmUp(const TFontWarmUp&) = delete;
  TFontWarmUp& operator=(const TFontWarmUp&) = delete;

 private:
  std::thread thread_;
};
