// SPDX-License-Identifier: GPL-3.0-or-later
// quizconvert: question banks from GIFT, Aiken, Moodle XML and tables, and back out to
// GIFT and Moodle XML, every loss named at its line.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/bank/KitBank.h"
#include "platform/OutsideFile.h"
#include "tools/quizcheck/Finding.h"
#include "tools/quizconvert/Conversion.h"
#include "tools/quizconvert/Export.h"
#include "tools/quizconvert/Readers.h"
#include "tools/quizconvert/WriteBank.h"

namespace {

// The help text promises these codes to callers: 2 stands for a mistyped command as well as for a
// failed run. After a finished conversion the status comes from ConversionStatus instead.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 2;

// The caller picks the stream: main sends the text to standard output when it was asked for, and
// to standard error when the command could not be understood.
void Usage(std::ostream& out) {
  out << "использование: quizconvert [--from ФОРМАТ] [--utf8] [--title НАЗВАНИЕ] ФАЙЛ... -o БАНК\n"
         "               quizconvert БАНК --to gift|moodle-xml [--title КАТЕГОРИЯ] -o ФАЙЛ\n"
         "               quizconvert --help | --version\n"
         "\n"
         "Переносит готовые вопросы в банк вопросов комплекта: из файлов GIFT и Moodle XML\n"
         "(выгрузки Moodle), Aiken и таблиц CSV или TSV (вопрос; правильный ответ; другие\n"
         "ответы — по вопросу в строке). Несколько ФАЙЛОВ дают один банк. Формат каждого\n"
         "файла узнаётся по содержимому и имени. Всё, что в тест не переносится (больше\n"
         "четырёх ответов, несколько правильных, другие типы вопросов, картинки, длинные\n"
         "тексты, тексты, которые не поместятся на экране), названо по строке файла:\n"
         "  ФАЙЛ:СТРОКА: предупреждение: вопрос «…»: что потеряно\n"
         "Банк записывается в кодировке Windows-1251 со строками CR LF.\n"
         "Со вторым видом команды банк выгружается в GIFT или Moodle XML для Moodle.\n"
         "Код завершения: 0 — ничего не потеряно, 1 — что-то потеряно, 2 — не прочитано\n"
         "ни одного вопроса или файл не записан (или команда набрана неверно).\n"
         "\n"
         "  -o ФАЙЛ             куда записать банк (или выгрузку)\n"
         "  --from ФОРМАТ       формат всех входных файлов: aiken, gift, moodle-xml, csv\n"
         "  --utf8              записать банк в UTF-8, если в текстах есть знаки, которых\n"
         "                      нет в Windows-1251 (иначе они станут «?»)\n"
         "  --title НАЗВАНИЕ    добавить тест в каталог TESTINFO.DAT в папке банка;\n"
         "                      при выгрузке — имя категории (по умолчанию имя банка)\n"
         "  --to ФОРМАТ         выгрузить банк: gift или moodle-xml\n"
         "  --help              показать эту справку\n"
         "  --version           показать версию\n";
}

// An optional left empty means the option was not given. ParseArguments relies on this to refuse a
// second one, and Export to tell a missing title from an empty one. To also sets the direction:
// main calls Export when it is set and Import when it is not.
struct TArguments {
  std::vector<std::string> Inputs;
  std::string Output;
  std::optional<TInputFormat> From;
  std::optional<TExportFormat> To;
  std::optional<std::string> Title;
  bool Utf8 = false;
};

// The arguments, or none when they make no command.
std::optional<TArguments> ParseArguments(const std::vector<std::string_view>& args) {
  TArguments parsed;
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An option in last place has no value, so its branch is passed over and the chain ends in the
    // refusal. This also keeps each ++i below inside args.
    const bool hasValue = i + 1 < args.size();
    // A lone "-" counts as a file name, and after "--" so does everything else, which lets a file
    // called "-old.txt" be named.
    if (onlyFiles || !arg.starts_with("-") || arg == "-") {
      parsed.Inputs.emplace_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "-o" && hasValue && parsed.Output.empty()) {
      // The value is taken whatever it looks like: in "-o --utf8" the output is named "--utf8".
      // Without ++i the loop would read the value again as an argument. A second -o finds Output
      // filled and falls through to the refusal.
      parsed.Output = args[++i];
    } else if (arg == "--from" && hasValue && !parsed.From) {
      parsed.From = FormatByName(args[++i]);
      // An unknown name must stop here: From left empty would pass for an option that was never
      // given.
      if (!parsed.From) return std::nullopt;
    } else if (arg == "--to" && hasValue && !parsed.To) {
      const std::string_view to = args[++i];
      if (to == "gift") {
        parsed.To = TExportFormat::Gift;
      } else if (to == "moodle-xml") {
        parsed.To = TExportFormat::MoodleXml;
      } else {
        return std::nullopt;
      }
    } else if (arg == "--title" && hasValue && !parsed.Title) {
      parsed.Title = std::string(args[++i]);
    } else if (arg == "--utf8") {
      parsed.Utf8 = true;
    } else {
      return std::nullopt;
    }
  }
  if (parsed.Inputs.empty() || parsed.Output.empty()) return std::nullopt;
  // An export takes exactly one bank, and neither --from nor --utf8 goes with it. The check waits
  // for the end of the loop because the options may come in any order.
  if (parsed.To && (parsed.Inputs.size() != 1 || parsed.From || parsed.Utf8)) return std::nullopt;
  return parsed;
}

void Print(const std::vector<TFinding>& findings) {
  for (const TFinding& finding : findings) std::cout << FormatFinding(finding) << "\n";
}

// Gathers the findings of every step in one list and prints it once on each way out, so the
// warnings are shown even when a file could not be written.
int Import(const TArguments& args) {
  TConversion conversion = ImportFiles(args.Inputs, args.From);
  // A reference to the conversion's own list: the steps below append to what ImportFiles found, so
  // conversion must outlive it.
  std::vector<TFinding>& findings = conversion.Findings();
  const std::vector<TConvertedQuestion>& questions = conversion.Questions();
  // Leaving before anything is written keeps a bank already at the output path as it was.
  if (questions.empty()) {
    SortFindings(args.Inputs, &findings);
    Print(findings);
    std::cout << "банк не записан: не прочитано ни одного вопроса\n";
    return kExitFailed;
  }
  const TBankFile bank = MakeBankFile(questions, args.Utf8, &findings);
  const std::filesystem::path output(args.Output);
  // "tests/a.dat" gives "tests"; a bare "a.dat" has an empty parent path, so "." stands in for it.
  // The pictures and the catalogue are both looked for there.
  const std::filesystem::path directory =
      output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
  // Works on the bytes in memory, before the write, so the layout warnings are in the list whether
  // or not the write succeeds.
  CheckBankLayout(questions, bank, BankScreen(directory), &findings);
  std::string error;
  if (!WriteWholeFile(output, bank.Bytes, &error)) {
    SortFindings(args.Inputs, &findings);
    Print(findings);
    std::cerr << "quizconvert: банк " << SafeText(args.Output) << " не записан: " << error << "\n";
    return kExitFailed;
  }
  // The catalogue comes after the bank, so a failed bank write adds no entry. If the catalogue
  // fails, the bank already written stays on disk, and the exit code is still 2.
  if (args.Title && !AddCatalogueEntry(directory, *args.Title, output.filename().string(),
                                       args.Utf8, &findings, &error)) {
    SortFindings(args.Inputs, &findings);
    Print(findings);
    std::cerr << "quizconvert: каталог не дополнен: " << error << "\n";
    return kExitFailed;
  }
  SortFindings(args.Inputs, &findings);
  Print(findings);
  std::cout << "в банк " << SafeText(args.Output) << " записано "
            << CountWord(static_cast<int64_t>(questions.size()), "вопрос", "вопроса", "вопросов")
            << " (" << EncodingName(bank.Encoding) << ")\n";
  return ConversionStatus(findings, questions.size());
}

// Needs To set and one input, which main and ParseArguments see to; front() and *args.To are used
// without a check.
int Export(const TArguments& args) {
  const std::string& path = args.Inputs.front();
  const TFileRead file = ReadOutsideFile(path, kMaxBankFileBytes);
  if (!file.Ok()) {
    std::cerr << "quizconvert: не читается " << SafeText(path) << ": " << FileErrorWords(file.Error)
              << "\n";
    return kExitFailed;
  }
  // Without --title, "tests/history.dat" gives the category "history". An empty title that was
  // given is used as it is.
  const std::string category =
      args.Title ? *args.Title : std::filesystem::path(path).stem().string();
  std::vector<TFinding> findings;
  const TExport exported = ExportBank(file.Bytes, *args.To, path, category, &findings);
  Print(findings);
  // With nothing to export the output path is not touched. The findings, printed just above, tell
  // why questions were left out.
  if (exported.Questions == 0) {
    std::cout << SafeText(args.Output)
              << " не записан: в банке нет ни одного вопроса, который можно выгрузить\n";
    return kExitFailed;
  }
  std::string error;
  if (!WriteWholeFile(args.Output, exported.Bytes, &error)) {
    std::cerr << "quizconvert: " << SafeText(args.Output) << " не записан: " << error << "\n";
    return kExitFailed;
  }
  std::cout << "в " << SafeText(args.Output) << " выгружено "
            << CountWord(static_cast<int64_t>(exported.Questions), "вопрос", "вопроса", "вопросов")
            << "\n";
  return ConversionStatus(findings, exported.Questions);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // Help and version are recognised only as the sole argument. Next to others "--help" goes to
  // ParseArguments, which refuses it as an unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    Usage(std::cout);
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "quizconvert " QUIZKIT_VERSION "\n";
    return kExitOk;
  }
  const std::optional<TArguments> parsed = ParseArguments(args);
  if (!parsed) {
    Usage(std::cerr);
    return kExitUsage;
  }
  return parsed->To ? Export(*parsed) : Import(*parsed);
}
