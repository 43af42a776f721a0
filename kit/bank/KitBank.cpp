// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/bank/KitBank.h"

#include <utility>

TFileRead ReadBankFile(const std::filesystem::path& path) {
  return ReadOutsideFile(path, kMaxBankFileBytes);
}

TKitBank LoadKitBank(const std::filesystem::path& directory, const TBankBytesSink& seeBytes) {
  TKitBank kit;
  kit.Found = FindKitFile(directory, kTestsFileName);
  if (kit.Found.Match == TLookupMatch::None) return kit;
  TFileRead file = ReadBankFile(kit.Found.Path);
  kit.Error = file.Error;
  // A file that failed part way is not loaded at all: the runner shows no half bank.
  if (!file.Ok()) return kit;
  kit.Size = file.Bytes.size();
  if (seeBytes) seeBytes(file.Bytes);
  kit.Encoding = DetectTextEncoding(file.Bytes);
  // The bank keeps the bytes read: its texts are written over them.
  kit.Bank = LoadBank(std::move(file.Bytes));
  return kit;
}
