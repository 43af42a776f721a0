#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/quizcheck/Finding.h"

// Reads a bank file's bytes with the runner's own reader and appends, each at its line
// of `file`, what the author should know: where and why loading stops, questions the
// run cannot show or cannot get past, lines the reader cuts, repeats and empty texts,
// and a note of the question count and the encoding. Appends them sorted by line.
void CheckBank(const std::string& file, std::string_view bytes, std::vector<TFinding>* findings);
