// SPDX-License-Identifier: GPL-3.0-or-later
// quizcheck: tells a test author what the kit's programs will make of their files.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/catalogue/Catalogue.h"
#include "platform/OutsideFile.h"
#include "kit/bank/KitBank.h"
#include "tools/quizcheck/CheckKit.h"
#include "tools/quizcheck/DumpBank.h"
#include "tools/quizcheck/DumpCatalogue.h"

namespace {

constexpr int kExitOk = 0;
// The same number as ExitStatus gives for a kit with errors, so a calling script tells the two
// apart by the output, not by the status.
constexpr int kExitUsage = 2;
constexpr int kExitCannotRead = 2;

// The caller picks the stream: standard output when help was asked for, standard error when the
// command was wrong, so that a mistyped command puts nothing into piped output.
void Usage(std::ostream& out) {
  out << "использование: quizcheck [ПАПКА]\n"
         "               quizcheck --dump ФАЙЛ\n"
         "               quizcheck --dump-catalogue ФАЙЛ\n"
         "               quizcheck --help | --version\n"
         "\n"
         "Проверяет комплект тестов в ПАПКЕ (по умолчанию в текущей) так, как его прочтут\n"
         "программа запуска и программа тестирования: каталог TESTINFO.DAT, каждый банк\n"
         "вопросов, который в нём назван, и 16 картинок. Измеряет шрифтами программы\n"
         "тестирования, помещаются ли на экране вопросы и ответы. Печатает по одному\n"
         "замечанию в строке, затем итог:\n"
         "  ФАЙЛ:СТРОКА: ошибка: ...          вопросы пропадут, программа не запустится\n"
         "                                    или тест нельзя будет пройти\n"
         "  ФАЙЛ:СТРОКА: предупреждение: ...  работает, но, скорее всего, не так, как\n"
         "                                    задумано, или только на этом компьютере\n"
         "  ФАЙЛ:СТРОКА: примечание: ...      для сведения (кодировка, число вопросов)\n"
         "ФАЙЛ указан относительно ПАПКИ; СТРОКА 1 — замечание обо всём файле.\n"
         "Код завершения: 0 — ни ошибок, ни предупреждений, 1 — только предупреждения,\n"
         "2 — есть ошибки (или команда набрана неверно).\n"
         "\n"
         "  --dump ФАЙЛ             вывести банк вопросов из ФАЙЛА в виде JSON\n"
         "  --dump-catalogue ФАЙЛ   вывести каталог тестов из ФАЙЛА в виде JSON\n"
         "  --help                  показать эту справку\n"
         "  --version               показать версию\n";
}

// The path comes from the command line and may hold control characters; SafeText keeps the message
// on one line. The returned status lets callers report and leave in one statement.
int CannotRead(const char* path, const TFileRead& file) {
  std::cerr << "quizcheck: не читается " << SafeText(path) << ": " << FileErrorWords(file.Error)
            << "\n";
  return kExitCannotRead;
}

// Dumps a file read as the programs read it: a regular file of at most maxBytes.
int Dump(const char* path, std::uint64_t maxBytes, void (*dump)(std::string_view, std::ostream&)) {
  const TFileRead file = ReadOutsideFile(path, maxBytes);
  if (!file.Ok()) return CannotRead(path, file);
  dump(file.Bytes, std::cout);
  return kExitOk;
}

// The bank dump goes straight to the standard output's descriptor, in large pieces.
int DumpBankFile(const char* path) {
  // Not const, unlike in Dump: the bytes are moved into DumpBank below, which spares a copy of a
  // large bank.
  TFileRead file = ReadOutsideFile(path, kMaxBankFileBytes);
  if (!file.Ok()) return CannotRead(path, file);
  // DumpBank writes to the descriptor, past the buffer of std::cout. Text still held in that
  // buffer would otherwise come out after the dump.
  std::cout.flush();
  DumpBank(std::move(file.Bytes), STDOUT_FILENO);
  return kExitOk;
}

int Check(const std::filesystem::path& directory) {
  std::error_code error;
  // The overload with an error code does not throw: a path that is missing or cannot be examined
  // gives false and ends here like a plain file.
  if (!std::filesystem::is_directory(directory, error)) {
    std::cerr << "quizcheck: " << SafeText(directory.string()) << ": это не папка\n";
    return kExitUsage;
  }
  const std::vector<TFinding> findings = CheckKit(directory);
  for (const TFinding& finding : findings) std::cout << FormatFinding(finding) << "\n";
  std::cout << FormatSummary(findings) << "\n";
  return ExitStatus(findings);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's name is skipped, so args[i] is argv[i + 1]. The comparisons use the views, while
  // the calls below pass the argv strings, which are null-terminated.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    Usage(std::cout);
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "quizcheck " QUIZKIT_VERSION "\n";
    return kExitOk;
  }
  // The count is part of each test. A lone --dump matches none of the branches, since the folder
  // branch turns away a leading "-", and so ends in the usage text with status 2.
  if (args.size() == 2 && args[0] == "--dump") return DumpBankFile(argv[2]);
  if (args.size() == 2 && args[0] == "--dump-catalogue") {
    return Dump(argv[2], kMaxCatalogueFileBytes, DumpCatalogue);
  }
  if (args.empty()) return Check(".");
  if (args.size() == 1 && !args[0].starts_with("-")) return Check(argv[1]);
  // After "--" the name is taken as it is, which is how a folder whose name begins with "-" can be
  // checked.
  if (args.size() == 2 && args[0] == "--") return Check(argv[2]);
  Usage(std::cerr);
  return kExitUsage;
}
