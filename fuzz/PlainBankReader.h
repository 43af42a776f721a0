// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One question as the plain reader sees it.
struct TPlainQuestion {
  std::string Text;
  std::vector<std::string> Answers;
  bool operator==(const TPlainQuestion&) const = default;
};

// The bank format read the slow, obvious way, one character at a time from a copy of
// the data with every CR dropped and nothing from the first Ctrl-Z on. The bank fuzz
// target holds LoadBank, with its fast paths, to the same result on every input.
std::vector<TPlainQuestion> ReadBankPlainly(std::string_view bytes);
