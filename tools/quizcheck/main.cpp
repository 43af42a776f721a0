// quizcheck: tells a test author what the kit's programs will make of their files.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/Catalogue.h"
#include "platform/OutsideFile.h"
#include "runner/bank/KitBank.h"
#include "tools/quizcheck/CheckKit.h"
#include "tools/quizcheck/DumpBank.h"
#include "tools/quizcheck/DumpCatalogue.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitCannotRead = 2;

void Usage(std::ostream& out) {
  out << "usage: quizcheck [DIR]\n"
         "       quizcheck --dump FILE\n"
         "       quizcheck --dump-catalogue FILE\n"
         "       quizcheck --help | --version\n"
         "\n"
         "Checks the kit in DIR (default: the current directory) the way the launcher and\n"
         "the runner will read it: the catalogue TESTINFO.DAT, every bank it names and the\n"
         "16 pictures. Prints one finding a line, in Russian, then a summary:\n"
         "  FILE:LINE: ошибка: ...          questions are lost, a program fails to start,\n"
         "                                  or a test cannot be taken\n"
         "  FILE:LINE: предупреждение: ...  works, but likely not as meant, or only here\n"
         "  FILE:LINE: примечание: ...      information (encoding, number of questions)\n"
         "FILE is relative to DIR; LINE is 1 for what concerns the whole file.\n"
         "Exit status: 0 no errors or warnings, 1 warnings only, 2 errors (or bad usage).\n"
         "\n"
         "  --dump FILE             print the question bank read from FILE as JSON\n"
         "  --dump-catalogue FILE   print the test catalogue read from FILE as JSON\n"
         "  --help                  print this text\n"
         "  --version               print the version\n";
}

int CannotRead(const char* path, const TFileRead& file) {
  std::cerr << "quizcheck: cannot read " << path << ": "
            << (file.Errno != 0 ? std::strerror(file.Errno) : FileErrorWords(file.Error)) << "\n";
  return kExitCannotRead;
}

// Dumps a file read as the programs read it: a regular file of at most maxBytes.
int Dump(const char* path, std::uint64_t maxBytes,
         void (*dump)(std::string_view, std::ostream&)) {
  const TFileRead file = ReadOutsideFile(path, maxBytes);
  if (!file.Ok()) return CannotRead(path, file);
  dump(file.Bytes, std::cout);
  return kExitOk;
}

// The bank dump goes straight to the standard output's descriptor, in large pieces.
int DumpBankFile(const char* path) {
  TFileRead file = ReadOutsideFile(path, kMaxBankFileBytes);
  if (!file.Ok()) return CannotRead(path, file);
  std::cout.flush();
  DumpBank(std::move(file.Bytes), STDOUT_FILENO);
  return kExitOk;
}

int Check(const std::filesystem::path& directory) {
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    std::cerr << "quizcheck: " << directory.string() << ": not a directory\n";
    return kExitUsage;
  }
  const std::vector<TFinding> findings = CheckKit(directory);
  for (const TFinding& finding : findings) std::cout << FormatFinding(finding) << "\n";
  std::cout << FormatSummary(findings) << "\n";
  return ExitStatus(findings);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    Usage(std::cout);
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "quizcheck " QUIZKIT_VERSION "\n";
    return kExitOk;
  }
  if (args.size() == 2 && args[0] == "--dump") return DumpBankFile(argv[2]);
  if (args.size() == 2 && args[0] == "--dump-catalogue") {
    return Dump(argv[2], kMaxCatalogueFileBytes, DumpCatalogue);
  }
  if (args.empty()) return Check(".");
  if (args.size() == 1 && !args[0].starts_with("-")) return Check(argv[1]);
  if (args.size() == 2 && args[0] == "--") return Check(argv[2]);
  Usage(std::cerr);
  return kExitUsage;
}
