// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/catalogue/BankChoice.h"

#include "kit/bank/KitBank.h"

// Turns a file name's catalogue bytes into text, then searches the directory for that text; the
// name is returned even when nothing is found.
TBankChoice ResolveBankFile(const std::filesystem::path& directory, std::string_view fileName,
                            TTextEncoding encoding, TFolderIndex* index) {
  TBankChoice choice;
  choice.Name = DecodeText(fileName, encoding);
  choice.Found = FindKitFile(directory, choice.Name, index);
  return choice;
}
