#pragma once

#include <filesystem>
#include <vector>

#include "tools/quizcheck/Finding.h"

// Loads the runner's 16 pictures from a kit directory with the runner's own lookup and
// loader, and appends what the author should know: a picture missing or unloadable,
// with the failure number the runner would report; slot pictures and marks outside
// the background; an active picture not the size of its passive one; a mask not the
// size of its mark; a background too small for the buttons.
void CheckPictures(const std::filesystem::path& directory, std::vector<TFinding>* findings);
