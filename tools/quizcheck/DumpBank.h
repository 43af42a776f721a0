#pragma once

#include <ostream>
#include <string_view>

// Writes the bank that the runner would read from these file bytes as one JSON
// object {"questions": [{"text": ..., "answers": [...]}, ...]}, texts as UTF-8.
void DumpBank(std::string_view fileBytes, std::ostream& out);
