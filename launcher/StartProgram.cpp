#include "launcher/StartProgram.h"

#include <QProcess>
#include <QProcessEnvironment>

bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingDirectory, const QStringList& environment) {
  if (program.isEmpty()) return false;
  if (environment.isEmpty()) return QProcess::startDetached(program, arguments, workingDirectory);
  QProcessEnvironment added = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : environment) {
    const qsizetype equals = entry.indexOf('=');
    if (equals > 0) added.insert(entry.left(equals), entry.mid(equals + 1));
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingDirectory);
  process.setProcessEnvironment(added);
  return process.startDetached();
}
