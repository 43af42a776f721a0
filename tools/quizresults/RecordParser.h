#pragma once

#include <string>
#include <string_view>

#include "kit/journal/JournalRecord.h"

// Why a record file was refused.
enum class TParseResult { Ok, Broken, UnknownVersion };

// Reads one record file's bytes (a JSON object written by the runner's journal).
// Keys may come in any order and unknown keys are skipped; every key of version 1
// must be present with its type. With withAnswers false the answers are checked but
// not kept (the table needs only the totals). On failure, why says what was wrong.
//
//   record  = "{" member *("," member) "}"
//   member  = string ":" value
//   value   = string / number / "true" / "false" / "null" / object / array
TParseResult ParseRecord(std::string_view json, bool withAnswers, TJournalRecord* record,
                         std::string* why);
