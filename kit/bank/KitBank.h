// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileLookup.h"
#include "platform/OutsideFile.h"
#include "platform/TextEncoding.h"
#include "kit/bank/LoadBank.h"

// The file through which the launcher hands the chosen bank to the runner.
inline constexpr std::string_view kTestsFileName = "tests.dat";

// The largest bank file the programs read. Real banks are a few hundred kilobytes; the
// limit only keeps a stray huge file from taking all memory.
inline constexpr std::uint64_t kMaxBankFileBytes = std::uint64_t{2} << 30;

// A bank file's bytes as the programs read them: a regular file of at most
// kMaxBankFileBytes, or an error and no bytes.
TFileRead ReadBankFile(const std::filesystem::path& path);

// What the runner made of the bank of a kit directory.
struct TKitBank {
  TLookup Found;  // where tests.dat was found, if anywhere
  TFileError Error = TFileError::Missing;
  std::uint64_t Size = 0;  // bytes read
  TTextEncoding Encoding = TTextEncoding::Cp1251;
  TBank Bank;
};

// Sees the bytes of a bank file after they are read and before they are dropped.
using TBankBytesSink = std::function<void(std::string_view bytes)>;

// The runner's bank: finds tests.dat in the directory (the exact name, then any letter
// case), reads it, detects its encoding and loads it. Never fails: a file that is
// missing, not a regular file, too large or unreadable gives an empty bank and its error.
// seeBytes, when given, sees the file's bytes (also when the file is empty).
TKitBank LoadKitBank(const std::filesystem::path& directory, const TBankBytesSink& seeBytes = {});
