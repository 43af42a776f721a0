// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/quizconvert/Conversion.h"

// The formats questions come in.
enum class TInputFormat { Aiken, Gift, MoodleXml, Table };

// The format by its name on the command line: "aiken", "gift", "moodle-xml", "csv" or
// "tsv"; none for any other name.
std::optional<TInputFormat> FormatByName(std::string_view name);

// The format's name for messages: "Aiken", "GIFT", "Moodle XML", "CSV/TSV".
const char* FormatName(TInputFormat format);

// The format of an input, told by its content first (an XML quiz, GIFT's answer braces,
// Aiken's ANSWER lines) and by its file name's extension where the content leaves it
// open; none when nothing tells it.
std::optional<TInputFormat> RecognisedFormat(std::string_view fileName, std::string_view bytes);
// The recognised format, or a table when nothing tells it.
TInputFormat DetectFormat(std::string_view fileName, std::string_view bytes);

// Each reader takes the text of one input (UTF-8, from DecodeInput; Moodle XML takes
// the file's bytes, whose encoding it declares), hands every multiple-choice question
// to the conversion and reports there what it cannot carry, at the input's lines. None
// of them fails: text that is no question of its format is named as such.
void ReadAiken(std::string_view text, TConversion* conversion);
void ReadGift(std::string_view text, TConversion* conversion);
void ReadMoodleXml(std::string_view bytes, TConversion* conversion);
void ReadTable(std::string_view text, TConversion* conversion);

// Decodes the bytes as the format needs and reads them with its reader.
void ReadInput(TInputFormat format, std::string_view bytes, TConversion* conversion);

// The largest input file read: a few hundred thousand questions.
constexpr std::uint64_t kMaxInputBytes = std::uint64_t{256} << 20;

// Reads every input file in order into one conversion, each in the format given or
// the one it is found to be in. A file that cannot be read, or that gives no question
// and names no loss, is an error at its line 1; so is a file in no format, which the
// table reader, tried last, reads more losses than questions from: one error naming
// the formats tried.
TConversion ImportFiles(const std::vector<std::string>& paths, std::optional<TInputFormat> format);
