// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <vector>

#include "tools/quizcheck/Finding.h"

// Checks a kit directory the way the launcher and the runner will read it, with their
// own readers: the catalogue, every bank it names (each once) and the 16 pictures.
// Findings come grouped by file in that order, each file's sorted by line. Reads only;
// never changes a file.
std::vector<TFinding> CheckKit(const std::filesystem::path& directory);
