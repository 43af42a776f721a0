#pragma once

#include <QString>

// Writes the kit's 64 x 64 desktop icon as "quizkit.png" into dir. False, with the
// file in *failed, when it cannot be written.
bool WriteKitIcon(const QString& dir, QString* failed);
