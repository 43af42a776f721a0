#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/TextEncoding.h"
#include "tools/quizcheck/Finding.h"

// The encoding the programs take for a bank or catalogue file (the same detection they
// use). Warns when the file starts with a UTF-8 byte-order mark but its bytes are not
// valid UTF-8, at the first line (ended by lineEnd) that breaks it: the programs then
// show the whole file as Windows-1251.
TTextEncoding CheckEncoding(const std::string& file, std::string_view bytes, char lineEnd,
                            std::vector<TFinding>* findings);
