// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/CheckKit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "kit/catalogue/CopyBankFile.h"
#include "kit/bank/KitBank.h"
#include "tools/quizcheck/CheckBank.h"
#include "tools/quizcheck/CheckCatalogue.h"
#include "tools/quizcheck/CheckLayout.h"
#include "tools/quizcheck/CheckPictures.h"

namespace {

constexpr char kStaleCopy[] =
    "временная копия банка осталась от запуска теста, прерванного во время копирования: "
    "она только занимает место; программа запуска удалит её при следующем старте, или "
    "удалите её сами";

// Files in the order they were first named, lines in order within each file.
void SortByFileAndLine(std::vector<TFinding>* findings) {
  std::map<std::string, size_t> rank;
  for (const TFinding& finding : *findings) rank.emplace(finding.File, rank.size());
  std::stable_sort(findings->begin(), findings->end(), [&](const TFinding& a, const TFinding& b) {
    const size_t rankA = rank[a.File];
    const size_t rankB = rank[b.File];
    return rankA != rankB ? rankA < rankB : a.Line < b.Line;
  });
}

}  // namespace

std::vector<TFinding> CheckKit(const std::filesystem::path& directory) {
  std::vector<TFinding> findings;
  const TCatalogueCheck catalogue = CheckCatalogue(directory, &findings);
  // The pictures make the screen the texts are measured on; their findings come last.
  std::vector<TFinding> pictureFindings;
  const TKitScreen screen = CheckPictures(directory, &pictureFindings);
  std::optional<TLayoutCheck> layout;
  if (!catalogue.Banks.empty()) layout.emplace(screen);
  for (const TCatalogueBank& bank : catalogue.Banks) {
    // The launcher copies the bank's bytes as they are, and the runner reads them all.
    const TFileRead file = ReadBankFile(bank.Path);
    if (!file.Ok()) {
      findings.push_back({catalogue.File, bank.CatalogueLine, TLevel::Error,
                          "файл банка «" + bank.File + "» не читается (" +
                              FileErrorWords(file.Error) + "): тест не запустится"});
      continue;
    }
    CheckBank(bank.File, file.Bytes, &findings, &*layout);
  }
  findings.insert(findings.end(), pictureFindings.begin(), pictureFindings.end());
  for (const std::filesystem::path& copy : FindStaleCopies(directory, kTestsFileName)) {
    findings.push_back({copy.filename().string(), 1, TLevel::Warning, kStaleCopy});
  }
  SortByFileAndLine(&findings);
  return findings;
}
