// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <filesystem>
#include <optional>
#include <vector>

#include "kit/bank/TestRun.h"
#include "tools/quizcheck/Finding.h"

// The sizes of the pictures that loaded, for measuring the runner's screen.
struct TKitScreen {
  std::optional<QSize> Window;             // the background: the window's size
  std::optional<QSize> Slots[kSlotCount];  // the passive slot pictures
};

// Loads the runner's 16 pictures from a kit directory with the runner's own lookup and
// loader, and appends what the author should know: a picture missing or unloadable,
// with the failure number the runner would report; slot pictures and marks outside
// the background; an active picture not the size of its passive one; a mask not the
// size of its mark; a background too small for the buttons; a picture larger than a
// screen.
TKitScreen CheckPictures(const std::filesystem::path& directory, std::vector<TFinding>* findings);
