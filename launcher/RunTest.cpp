/*
 * Puts the bank of a chosen catalogue row in place as the kit's tests file, then starts the runner
 * on it. ResolveBankFile turns the row's bytes into a decoded name and a lookup result, which
 * RunTest copies from. The first step to fail sets the outcome and ends the run.
 */
#include "launcher/RunTest.h"

#include <system_error>

#include "launcher/CopyBankFile.h"
#include "runner/bank/KitBank.h"

namespace fs = std::filesystem;

TBankChoice ResolveBankFile(const fs::path& directory, std::string_view fileName,
                            TTextEncoding encoding) {
  TBankChoice choice;
  choice.Name = DecodeText(fileName, encoding);
  choice.Found = FindKitFile(directory, choice.Name);
  return choice;
}

TRunResult RunTest(const TRunRequest& request, const TProgramStarter& start) {
  TRunResult result;
  result.Index = request.Index;
  const fs::path tests = request.Directory / kTestsFileName;
  // The old bank goes first: whatever fails below, no runner meets a stale one.
  std::error_code ignored;
  fs::remove(tests, ignored);

  // A missing list counts as empty, so every index is refused. The sign is tested before the cast,
  // which would turn -1 into a huge number.
  const size_t count = request.FileNames ? request.FileNames->size() : 0;
  if (request.Index < 0 || static_cast<size_t>(request.Index) >= count) {
    result.Outcome = TRunOutcome::NoFileName;
    return result;
  }
  const TBankChoice bank = ResolveBankFile(
      request.Directory, (*request.FileNames)[static_cast<size_t>(request.Index)],
      request.Encoding);
  result.BankName = bank.Name;
  // A failed lookup is treated as a source that cannot be opened, without calling CopyBankFile.
  const TCopyResult copied = bank.Found.Match == TLookupMatch::None
                                 ? TCopyResult::CannotOpenSource
                                 : CopyBankFile(bank.Found.Path, tests);
  if (copied == TCopyResult::CannotOpenSource) {
    result.Outcome = TRunOutcome::CannotOpenBank;
    return result;
  }
  if (copied == TCopyResult::CannotWrite) {
    result.Outcome = TRunOutcome::CannotWriteTests;
    return result;
  }
  // With no runner path start is not called; the new tests file stays in place.
  const bool started = !request.RunnerPath.empty() &&
                       start(request.RunnerPath, request.Directory, request.Environment);
  result.Outcome = started ? TRunOutcome::Started : TRunOutcome::CannotStartRunner;
  return result;
}
