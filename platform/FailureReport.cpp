// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FailureReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <utility>

namespace {

constexpr char kCaption[] = "Unhandled Exception";

TFailureReporter& CurrentReporter() {
  static TFailureReporter reporter;
  return reporter;
}

void ShowFailureBox(unsigned number) {
  const std::string text = FailureText(number);
  // A box needs a widget application; the checker and fuzz targets have none.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", kCaption, text.c_str());
    return;
  }
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kCaption),
                  QString::fromStdString(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

TPlatformFailure::TPlatformFailure(unsigned number)
    : std::runtime_error(FailureText(number)), number_(number) {}

void SetFailureReporter(TFailureReporter reporter) { CurrentReporter() = std::move(reporter); }

void ReportFailure(unsigned number) {
  // A copy: the reporter may replace itself while it runs.
  const TFailureReporter reporter = CurrentReporter();
  if (reporter) {
    reporter(number);
  } else {
    ShowFailureBox(number);
  }
}

std::string FailureText(unsigned number) {
  return "Exception #" + std::to_string(number) + " (no message available).";
}
