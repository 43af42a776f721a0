// SPDX-License-Identifier: GPL-3.0-or-later
// quizrun from start to exit, for valgrind and for looped starts: the runner's own
// start-up in a scratch copy of a kit, with "tests.dat" in place, ended by its Exit
// command once its window has been painted, or, when the kit is broken, by the OK of
// the failure report, as a user would.
//   harness_quizrun KIT-DIR BANK-FILE
#include <QAbstractButton>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>

#include "runner/ui/MainApp.h"
#include "runner/ui/MainWindow.h"
#include "tests/harness/ExitOnFirstPaint.h"
#include "tests/harness/ScratchKit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: harness_quizrun KIT-DIR BANK-FILE\n");
    return 2;
  }
  const std::filesystem::path bank = std::filesystem::absolute(argv[2]);
  const TScratchKit kit(argv[1]);
  std::filesystem::copy_file(bank, kit.Dir() / "tests.dat");
  int qtArgc = 1;
  TMainApp application("Zorvan", qtArgc, argv);
  ExitOnFirstPaint([](QWidget* window) {
    if (auto* main = qobject_cast<TMainWindow*>(window)) main->CmExit();
    if (auto* report = qobject_cast<QMessageBox*>(window)) {
      if (QAbstractButton* ok = report->button(QMessageBox::Ok)) ok->click();
    }
  });
  return application.Run();
}
