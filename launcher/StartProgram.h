#pragma once

#include <QString>
#include <QStringList>

// Starts program with the arguments in workingDirectory and returns at once: no shell
// reads the arguments, and the launcher never waits for the program or learns how it
// ends. environment holds "NAME=value" entries added to (or replacing in) the
// launcher's own environment for the program. False when the program could not be
// started (missing, not executable, empty name).
bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingDirectory, const QStringList& environment = {});
