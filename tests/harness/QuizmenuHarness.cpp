// SPDX-License-Identifier: GPL-3.0-or-later
// quizmenu from start to exit, for valgrind: the launcher's own start-up in a scratch
// copy of a kit, ended by its "Выход" once its window has been painted.
//   harness_quizmenu KIT-DIR
#include <QApplication>
#include <cstdio>

#include "launcher/Form1.h"
#include "tests/harness/ExitOnFirstPaint.h"
#include "tests/harness/ScratchKit.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: harness_quizmenu KIT-DIR\n");
    return 2;
  }
  const TScratchKit kit(argv[1]);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  TLauncherSetup setup;
  setup.Directory = kit.Dir();
  TForm1 form(std::move(setup));
  form.FormCreate();
  if (!form.CatalogueOpened()) return 1;
  ExitOnFirstPaint([](QWidget* window) {
    if (auto* main = qobject_cast<TForm1*>(window)) main->ExitBtnClick();
  });
  form.show();
  return application.exec();
}
