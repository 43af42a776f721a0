// SPDX-License-Identifier: GPL-3.0-or-later
// quizartgen: draws every picture of the kit, the demo pictures and the runner's
// compiled-in resources, so that they can be redrawn after a change.
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <iostream>

#include "tools/artgen/ButtonFaces.h"
#include "tools/artgen/DemoPictures.h"
#include "tools/artgen/HandPointer.h"
#include "tools/artgen/KitIcon.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCannotWrite = 1;
constexpr int kExitUsage = 2;

void Usage() {
  std::cerr
      << "usage: quizartgen DEMO-DIR RESOURCE-DIR ICON-DIR\n"
         "  DEMO-DIR      receives the demo pictures (backgrnd.bmp, slots, marks, about.bmp)\n"
         "  RESOURCE-DIR  receives the runner's button faces, hand.bmp and quizkit.png\n"
         "  ICON-DIR      receives the desktop icons quizkit.svg and quizkit-N.png\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    Usage();
    return kExitUsage;
  }
  // Drawing needs fonts but no display: the offscreen platform runs anywhere.
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QGuiApplication application(argc, argv);
  const QString demoDir = QString::fromLocal8Bit(argv[1]);
  const QString resourceDir = QString::fromLocal8Bit(argv[2]);
  const QString iconDir = QString::fromLocal8Bit(argv[3]);
  for (const QString& dir : {demoDir, resourceDir, iconDir}) {
    if (!QDir(dir).exists()) {
      std::cerr << "quizartgen: no such directory: " << dir.toLocal8Bit().constData() << "\n";
      return kExitCannotWrite;
    }
  }

  QString failed;
  const bool written = WriteDemoPictures(demoDir, &failed) &&
                       WriteButtonFaces(resourceDir, &failed) &&
                       WriteHandPointer(resourceDir, &failed) &&
                       WriteKitIcon(resourceDir, &failed) && WriteDesktopIcons(iconDir, &failed);
  if (!written) {
    std::cerr << "quizartgen: cannot write " << failed.toLocal8Bit().constData() << "\n";
    return kExitCannotWrite;
  }
  return kExitOk;
}
