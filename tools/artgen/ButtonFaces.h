// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Draws the six faces of the runner's picture buttons (up and pressed faces of About,
// Exit and Restart) and writes them into dir as 4-bit BMPs with the VGA colour table.
// False, with the failing file in *failed, when a file cannot be written.
bool WriteButtonFaces(const QString& dir, QString* failed);
