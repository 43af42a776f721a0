#include "launcher/StartProgram.h"

#include <QProcess>

bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingDirectory) {
  if (program.isEmpty()) return false;
  return QProcess::startDetached(program, arguments, workingDirectory);
}
