// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/TestHandOff.h"

#include <sys/stat.h>

#include <system_error>

#include "kit/catalogue/CopyBankFile.h"
#include "kit/bank/KitBank.h"

namespace fs = std::filesystem;

namespace {

// Whether the opened bank is tests.dat itself (a catalogue that names it): copying it
// over itself in place would empty it.
bool IsSameFile(const TOpenedFile& file, const fs::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(file.Fd(), &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

TRunResult HandOffTest(const TRunRequest& request, const TProgramStarter& start) {
  TRunResult result;
  result.Index = request.Index;
  const fs::path tests = request.Directory / kTestsFileName;
  // Where no new bank can be put in place, the old one goes: no runner started later
  // meets a stale bank. Where the copy succeeds, the rename alone replaces it, so a
  // runner still starting from the run before always finds a whole bank.
  const auto fail = [&](TRunOutcome outcome) {
    std::error_code ignored;
    fs::remove(tests, ignored);
    result.Outcome = outcome;
    return result;
  };

  const size_t count = request.FileNames ? request.FileNames->size() : 0;
  if (request.Index < 0 || static_cast<size_t>(request.Index) >= count) {
    return fail(TRunOutcome::NoFileName);
  }
  const TBankChoice bank = ResolveBankFile(
      request.Directory, (*request.FileNames)[static_cast<size_t>(request.Index)],
      request.Encoding);
  result.BankName = bank.Name;
  if (bank.Found.Match == TLookupMatch::None) return fail(TRunOutcome::CannotOpenBank);
  const TFileOpen source = OpenOutsideFile(bank.Found.Path);
  if (source.Error != TFileError::None || IsSameFile(source.File, tests)) {
    return fail(TRunOutcome::CannotOpenBank);
  }
  if (CopyBankFile(source.File, tests) != TCopyResult::Copied) {
    return fail(TRunOutcome::CannotWriteTests);
  }
  const bool started = !request.RunnerPath.empty() &&
                       start(request.RunnerPath, request.Directory, request.Environment);
  result.Outcome = started ? TRunOutcome::Started : TRunOutcome::CannotStartRunner;
  return result;
}
