// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/FileLookup.h"
#include "platform/TextEncoding.h"

// A bank file name of the catalogue, as the launcher finds it: decoded with the
// catalogue's encoding (UTF-8 then), and looked up in the kit directory, the exact name
// first, then in any letter case (each directory listed once through an index, when
// one is given).
struct TBankChoice {
  std::string Name;  // UTF-8, as the catalogue writes it
  TLookup Found;
};
TBankChoice ResolveBankFile(const std::filesystem::path& directory, std::string_view fileName,
                            TTextEncoding encoding, TFolderIndex* index = nullptr);
