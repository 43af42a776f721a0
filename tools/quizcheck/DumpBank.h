// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <string_view>

// Writes the bank that the runner would read from these file bytes as one JSON
// object {"questions": [{"text": ..., "answers": [...]}, ...]}, texts as UTF-8.
void DumpBank(std::string_view fileBytes, std::ostream& out);

// The same, from bytes the dump may keep, written straight to a file descriptor in large
// pieces. False when a write failed.
bool DumpBank(std::string&& fileBytes, int fd);
