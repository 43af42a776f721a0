// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "kit/journal/JournalRecord.h"

// Why a record file was refused.
enum class TParseResult { Ok, Broken, UnknownVersion };

// Reads one record file's bytes (RecordFormat.h), as the runner's journal writes them.
// Keys may come in any order and unknown keys are skipped; every key of version 1
// must be present with its type. With withAnswers false the answers are checked but
// not kept (the table needs only the totals). Every text is read as well-formed UTF-8
// (a broken sequence becomes U+FFFD) and cut to kMaxNameLetters or kMaxTextLetters with
// a final "…". On failure, why says what was wrong.
TParseResult ParseRecord(std::string_view json, bool withAnswers, TJournalRecord* record,
                         std::string* why);
