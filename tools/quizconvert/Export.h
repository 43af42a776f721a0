// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/quizcheck/Finding.h"

// The formats a bank is written out in.
enum class TExportFormat { Gift, MoodleXml };

struct TExport {
  std::string Bytes;     // UTF-8
  size_t Questions = 0;  // written
};

// The questions of a bank file (read as the runner reads it) in GIFT or Moodle XML,
// all in one category, every text escaped as the format needs and marked as plain
// text, so that importing the file gives the bank's texts back byte for byte. The
// right answer is the first. An empty wrong answer is left out with a note; a question
// the format cannot hold as the kit has it (fewer than two answers besides empty ones,
// an empty text or right answer) is left out, and a text that cannot come back as it
// is (spaces at its ends, control characters) is named: each a finding at the bank
// file's line.
TExport ExportBank(std::string_view bankBytes, TExportFormat format, const std::string& file,
                   std::string_view category, std::vector<TFinding>* findings);
