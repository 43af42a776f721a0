#include "tools/quizcheck/CheckCatalogue.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>

#include "launcher/Catalogue.h"
#include "launcher/RunTest.h"
#include "platform/FileLookup.h"
#include "runner/bank/KitBank.h"
#include "tools/quizcheck/CheckEncoding.h"

namespace fs = std::filesystem;

namespace {

constexpr char kLauncherGivesUp[] =
    ": программа запуска сообщит «Не удалось открыть файл TESTINFO.DAT» и закроется";
constexpr char kNotFound[] = "каталог не найден";
constexpr char kLfOnly[] =
    "строки разделены только переводом строки (LF), без возврата каретки (CR): программа "
    "запуска увидит одну строку — один тест без файла банка; сохраните файл с концами строк "
    "Windows (CR LF)";
constexpr char kStrayLf[] =
    "в строке перевод строки (LF) без возврата каретки (CR) перед ним: программа запуска не "
    "считает его концом строки и читает обе части как одну строку; сохраните файл с концами "
    "строк Windows (CR LF)";
constexpr char kCtrlZ[] =
    "символ Ctrl-Z (0x1A) — для программы запуска конец файла: всё, что после него, не будет "
    "прочитано; удалите этот символ";
constexpr char kNoTests[] = "в каталоге нет ни одного теста: список тестов будет пуст";
constexpr char kTestsDat[] =
    "банк назван «tests.dat»: программа запуска удаляет этот файл перед каждым запуском теста "
    "и пишет в него выбранный банк, так что этот тест останется без вопросов; переименуйте "
    "файл банка";
constexpr char kOtherCaseAdvice[] =
    " (другой регистр букв или «\\» вместо «/»): здесь это работает, но на целевой машине "
    "проверьте имя";

std::string ErrorWords(const TCatalogueFile& file) {
  switch (file.FileError) {
    case TFileError::Missing:
      return "файла нет";
    case TFileError::Directory:
      return "это папка";
    case TFileError::NoAccess:
      if (file.Error == EACCES) return "нет доступа";
      break;
    case TFileError::CannotRead:
      break;
    default:
      return FileErrorWords(file.FileError);
  }
  return "ошибка ввода-вывода " + std::to_string(file.Error);
}

bool IsTestsFile(const std::string& utf8Name) { return FoldCase(utf8Name) == kTestsFileName; }

}  // namespace

TCatalogueCheck CheckCatalogue(const fs::path& directory, std::vector<TFinding>* findings) {
  TCatalogueCheck check;
  check.File = std::string(kCatalogueName);
  const auto add = [&](int line, TLevel level, std::string text) {
    findings->push_back({check.File, line, level, std::move(text)});
  };

  const TLookup found = FindKitFile(directory, kCatalogueName);
  if (found.Match == TLookupMatch::None) {
    add(1, TLevel::Error, std::string(kNotFound) + kLauncherGivesUp);
    return check;
  }
  check.File = KitFileName(directory, found.Path);
  if (found.Match == TLookupMatch::OtherCase) {
    add(1, TLevel::Warning,
        "каталог найден только под именем «" + check.File + "», а программа запуска ищет «" +
            std::string(kCatalogueName) + "»" + kOtherCaseAdvice);
  }
  const TCatalogueFile file = ReadCatalogueFile(found.Path);
  if (file.Result == TCatalogueRead::CannotOpen) {
    add(1, TLevel::Error, "каталог не открывается (" + ErrorWords(file) + ")" + kLauncherGivesUp);
    return check;
  }
  const std::optional<TTextEncoding> detected =
      CheckEncoding(check.File, file.Bytes, '\r', findings);
  if (!detected) return check;
  const TTextEncoding encoding = *detected;
  TCatalogueTrace trace;
  const TCatalogue catalogue = ReadCatalogue(file.Bytes, &trace);
  add(1, TLevel::Note,
      "тестов: " + std::to_string(catalogue.Titles.size()) +
          "; кодировка: " + EncodingName(encoding));
  if (file.Result == TCatalogueRead::ReadError) {
    // The reader keeps the lines that ended before the failure.
    const int line = 1 + static_cast<int>(std::count(file.Bytes.begin(), file.Bytes.end(), '\r'));
    add(line, TLevel::Error,
        "ошибка чтения (" + ErrorWords(file) +
            "): программа запуска покажет только тесты до этой строки");
  }
  if (trace.LfOnlyLineEnds) {
    // Everything else would only repeat that there is one line.
    add(1, TLevel::Error, kLfOnly);
    return check;
  }
  if (trace.CtrlZLine != 0 && trace.TextAfterCtrlZ) add(trace.CtrlZLine, TLevel::Error, kCtrlZ);
  for (const int line : trace.CutLines) {
    add(line, TLevel::Warning,
        "строка длиннее " + std::to_string(kMaxCatalogueLine) +
            " знаков: программа запуска отбросит остаток");
  }
  if (catalogue.Titles.empty()) add(1, TLevel::Error, kNoTests);

  std::map<std::string, int> titleLines;
  std::set<fs::path> banksSeen;
  const size_t fromLines = findings->size();
  std::optional<TFinding> shifted;  // a title without its file name, once
  for (size_t i = 0; i < trace.Lines.size(); ++i) {
    const TCatalogueLine& line = trace.Lines[i];
    const size_t entry = i / 2;
    const std::string& text = line.IsTitle ? catalogue.Titles[entry] : catalogue.FileNames[entry];
    if (text.find('\n') != std::string::npos) add(line.Number, TLevel::Error, kStrayLf);
    const std::string title = Quote(catalogue.Titles[entry], encoding);
    if (line.IsTitle) {
      const auto [first, added] = titleLines.emplace(text, line.Number);
      if (!added) {
        add(line.Number, TLevel::Warning,
            "название " + title + " уже есть в строке " + std::to_string(first->second) +
                ": в списке будут два одинаковых теста");
      }
      if (entry >= catalogue.FileNames.size()) {
        add(line.Number, TLevel::Error,
            "у теста " + title +
                " нет строки с именем файла банка: его запуск не сработает; допишите имя "
                "файла или уберите название");
      }
      continue;
    }
    // Found exactly as the launcher finds it when the test is run.
    const TBankChoice choice = ResolveBankFile(directory, text, encoding);
    if (IsTestsFile(choice.Name)) {
      add(line.Number, TLevel::Error, kTestsDat);
      continue;
    }
    const TLookup& bank = choice.Found;
    if (bank.Match == TLookupMatch::None && !shifted && text.find('\n') == std::string::npos &&
        entry + 1 < catalogue.Titles.size() &&
        ResolveBankFile(directory, catalogue.Titles[entry + 1], encoding).Found.Match !=
            TLookupMatch::None) {
      // The next title is a bank's name: this title lost its file name, and every line
      // after it pairs with the wrong partner.
      shifted = TFinding{check.File, trace.Lines[i - 1].Number, TLevel::Error,
                         "после названия " + title +
                             " нет имени файла — дальше названия и имена файлов перепутаны: "
                             "в списке тестов вместо названия " +
                             Quote(catalogue.Titles[entry + 1], encoding) +
                             " будет имя файла, а тест " + title +
                             " и тесты ниже него не запустятся; допишите имя файла банка "
                             "после этой строки"};
    }
    if (bank.Match == TLookupMatch::None) {
      add(line.Number, TLevel::Error,
          "файл банка " + Quote(text, encoding) + " не найден: тест " + title + " не запустится");
      continue;
    }
    const std::string bankFile = KitFileName(directory, bank.Path);
    if (bank.Match == TLookupMatch::OtherCase) {
      add(line.Number, TLevel::Warning,
          "файл банка " + Quote(text, encoding) + " найден только как «" + bankFile + "»" +
              kOtherCaseAdvice);
    }
    if (banksSeen.insert(bank.Path.lexically_normal()).second) {
      check.Banks.push_back({bankFile, bank.Path, line.Number});
    }
  }
  if (shifted) {
    // What follows the lost file name only repeats the mix-up.
    const auto caused = [&](const TFinding& finding) { return finding.Line > shifted->Line; };
    const auto first = findings->begin() + static_cast<std::ptrdiff_t>(fromLines);
    const auto leftOut = std::count_if(first, findings->end(), caused);
    findings->erase(std::remove_if(first, findings->end(), caused), findings->end());
    findings->push_back(*shifted);
    if (leftOut > 0) {
      add(shifted->Line, TLevel::Note,
          "пропущено замечаний, вызванных этой же ошибкой: " + std::to_string(leftOut));
    }
  }
  return check;
}
