// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Draws the kit's demo pictures (background, answer slots, result marks and their
// masks, About picture) and writes them into dir as 8-bit BMPs that all share one
// palette. False, with the failing file in *failed, when a file cannot be written.
bool WriteDemoPictures(const QString& dir, QString* failed);
