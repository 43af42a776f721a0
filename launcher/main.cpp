// SPDX-License-Identifier: GPL-3.0-or-later
// quizmenu: lists the tests of the catalogue in the current directory and hands the
// chosen one to the runner.
#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <system_error>

#include "kit/bank/KitBank.h"
#include "kit/catalogue/CopyBankFile.h"
#include "launcher/FindRunner.h"
#include "launcher/Form1.h"
#include "platform/GraphicalSession.h"
#include "platform/QtMessages.h"

namespace {

constexpr int kExitNoCatalogue = 1;

}  // namespace

int main(int argc, char** argv) {
  QuietQtMessages();
  TGraphicalStart start("quizmenu", argc, argv);
  QApplication application(argc, argv);
  start.Started();

  TLauncherSetup setup;
  std::error_code error;
  setup.Directory = std::filesystem::current_path(error);
  if (error) setup.Directory = ".";
  // A launcher killed while copying left its temporary copy behind.
  RemoveStaleCopies(setup.Directory, kTestsFileName);
  const char* path = std::getenv("PATH");
  const std::string launcherDirectory = QCoreApplication::applicationDirPath().toStdString();
  setup.RunnerPath = FindRunner(launcherDirectory, path ? path : "");
  setup.ClassRunnerPath = FindRunner(launcherDirectory, path ? path : "", kClassRunnerName);

  TForm1 form(std::move(setup));
  form.FormCreate();
  if (!form.CatalogueOpened()) return kExitNoCatalogue;
  form.show();
  return application.exec();
}
