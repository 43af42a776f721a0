// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string_view>

// Writes the catalogue that the launcher would read from these file bytes as one
// JSON object {"titles": [...], "files": [...]}, texts as UTF-8.
void DumpCatalogue(std::string_view fileBytes, std::ostream& out);
