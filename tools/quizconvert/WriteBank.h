// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextEncoding.h"
#include "tools/quizcheck/CheckPictures.h"
#include "tools/quizcheck/Finding.h"
#include "tools/quizconvert/Conversion.h"

// A bank file's bytes as the kit's reader reads them, and their encoding.
struct TBankFile {
  std::string Bytes;
  TTextEncoding Encoding = TTextEncoding::Cp1251;
};

// The questions as a bank file: each record its question line, its answer count, its
// answers (the right one first) and an empty line, every line ended by CR LF. Texts
// are Windows-1251; a letter the code page lacks becomes '?' with a finding, unless
// utf8Allowed: then the whole bank is UTF-8, with a note saying so. A text longer than
// the reader takes whole (kMaxReadLength - 1 bytes) is cut, with a finding. Findings go
// to each question's input file and line. The questions' texts are left as written.
TBankFile MakeBankFile(const std::vector<TConvertedQuestion>& questions, bool utf8Allowed,
                       std::vector<TFinding>* findings);

// The screen a bank written into `directory` will be shown on: the sizes of the kit's
// pictures there, or, where it has none, those of the kit's own demo pictures.
TKitScreen BankScreen(const std::filesystem::path& directory);

// Measures every question of the bank file with the checker's own layout check on
// that screen and appends its warnings at the questions' input lines.
void CheckBankLayout(const std::vector<TConvertedQuestion>& questions, const TBankFile& bank,
                     const TKitScreen& screen, std::vector<TFinding>* findings);

// Adds a test to the catalogue in `directory` (made when missing): its title and its
// bank's file name, each on a line ended by CR LF, in front of a Ctrl-Z if the file has
// one, in the catalogue's encoding (UTF-8 when the file already is, or when the title
// needs it and utf8Allowed; Windows-1251 otherwise). A bank already listed is left as
// it is, with a note. False, with the reason in error, when the file cannot be read or
// written.
bool AddCatalogueEntry(const std::filesystem::path& directory, std::string_view titleUtf8,
                       const std::string& bankFileName, bool utf8Allowed,
                       std::vector<TFinding>* findings, std::string* error);

// Writes a whole file through a temporary file renamed over it: the old file stays
// whole until the new one is. False, with the reason in error, on failure.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error);
