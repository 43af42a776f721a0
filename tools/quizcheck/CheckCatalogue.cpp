// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/CheckCatalogue.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>

#include "kit/bank/KitBank.h"
#include "kit/catalogue/BankChoice.h"
#include "kit/catalogue/Catalogue.h"
#include "platform/FileLookup.h"
#include "tools/quizcheck/CheckEncoding.h"

namespace fs = std::filesystem;

namespace {

// Checks a kit's catalogue by reading it with ReadCatalogue and turning the text and trace it
// returns into findings. Run goes in a fixed order: open the file, settle its encoding, read it,
// judge it as a whole, then go through its entries. Each step uses what the one before left in
// encoding_, catalogue_ and trace_. A catalogue that cannot be opened or has no usable encoding
// ends the run early with no banks. Findings are appended as they arise, except that the entry
// step may withdraw some of its own at the end.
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
constexpr char kCtrlZEndsFile[] =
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

// A NoAccess error whose code is not EACCES leaves the switch like CannotRead and is reported by
// number, so CannotRead with Error 5 ends in "ошибка ввода-вывода 5".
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

// Only the left side is folded, so kTestsFileName has to be in folded form already for the two to
// match.
bool IsTestsFile(const std::string& utf8Name) { return FoldCase(utf8Name) == kTestsFileName; }

// The check of one catalogue in named steps, each adding its findings.
class TCatalogueChecker {
 public:
  TCatalogueChecker(const fs::path& directory, std::vector<TFinding>* findings)
      : directory_(directory), findings_(findings) {
    // The name looked for stands in until OpenCatalogue finds the real one, so the finding about a
    // missing catalogue still has a file to belong to.
    check_.File = std::string(kCatalogueName);
  }

  TCatalogueCheck Run() {
    const std::optional<TCatalogueFile> file = OpenCatalogue();
    if (!file) return check_;
    const std::optional<TTextEncoding> detected =
        CheckEncoding(check_.File, file->Bytes, '\r', findings_);
    if (!detected) return check_;
    encoding_ = *detected;
    catalogue_ = ReadCatalogue(file->Bytes, &trace_);
    if (!CheckWholeFile(*file)) return check_;
    CheckEntries();
    return check_;
  }

 private:
  void Add(int line, TLevel level, std::string text) {
    findings_->push_back({check_.File, line, level, std::move(text)});
  }

  // Finds and reads the catalogue as the launcher does; nothing when it gives up.
  std::optional<TCatalogueFile> OpenCatalogue() {
    const TLookup found = FindKitFile(directory_, kCatalogueName);
    if (found.Match == TLookupMatch::None) {
      Add(1, TLevel::Error, std::string(kNotFound) + kLauncherGivesUp);
      return std::nullopt;
    }
    check_.File = KitFileName(directory_, found.Path);
    if (found.Match == TLookupMatch::OtherCase) {
      Add(1, TLevel::Warning,
          "каталог найден только под именем «" + check_.File + "», а программа запуска ищет «" +
              std::string(kCatalogueName) + "»" + kOtherCaseAdvice);
    }
    TCatalogueFile file = ReadCatalogueFile(found.Path);
    // Only CannotOpen ends the check here. A ReadError goes on with the bytes that were read, and
    // CheckWholeFile reports it.
    if (file.Result == TCatalogueRead::CannotOpen) {
      Add(1, TLevel::Error, "каталог не открывается (" + ErrorWords(file) + ")" + kLauncherGivesUp);
      return std::nullopt;
    }
    return file;
  }

  // What concerns the file as a whole; false when nothing else is worth saying.
  bool CheckWholeFile(const TCatalogueFile& file) {
    // Added before the second reading below, so for a file with LF line ends the count is that of
    // the first reading, as the launcher sees it.
    Add(1, TLevel::Note,
        "тестов: " + std::to_string(catalogue_.Titles.size()) +
            "; кодировка: " + EncodingName(encoding_));
    if (file.Result == TCatalogueRead::ReadError) {
      // The reader keeps the lines that ended before the failure.
      const int line = 1 + static_cast<int>(std::count(file.Bytes.begin(), file.Bytes.end(), '\r'));
      Add(line, TLevel::Error,
          "ошибка чтения (" + ErrorWords(file) +
              "): программа запуска покажет только тесты до этой строки");
    }
    if (trace_.LfOnlyLineEnds) {
      // What the launcher makes of it would only repeat that there is one line: the
      // check goes on with the lines as the author meant them, to name every other
      // mistake in the same run.
      Add(1, TLevel::Error, kLfOnly);
      std::string meant;
      // The extra sixteenth is room for the added CRs: 1600 bytes leave space for 100 of them,
      // enough when lines average 16 bytes or more. Shorter lines only make the string grow.
      meant.reserve(file.Bytes.size() + file.Bytes.size() / 16);
      for (const char c : file.Bytes) {
        // Each LF gets its CR whatever stands before it, which suits only bytes whose LFs stand
        // alone. Line numbers stay those the author sees in an editor.
        if (c == '\n') meant.push_back('\r');
        meant.push_back(c);
      }
      // A fresh trace keeps the lines of the first reading out of the second, on which the checks
      // below and CheckEntries work.
      trace_ = TCatalogueTrace();
      catalogue_ = ReadCatalogue(meant, &trace_);
    }
    // A Ctrl-Z with nothing after it loses no text and is not reported.
    if (trace_.CtrlZLine != 0 && trace_.TextAfterCtrlZ) {
      Add(trace_.CtrlZLine, TLevel::Error, kCtrlZEndsFile);
    }
    for (const int line : trace_.CutLines) {
      Add(line, TLevel::Warning,
          "строка длиннее " + std::to_string(kMaxCatalogueLine) +
              " знаков: программа запуска отбросит остаток");
    }
    if (catalogue_.Titles.empty()) Add(1, TLevel::Error, kNoTests);
    return true;
  }

  // Every title and file name in turn, then what a lost file name put out of step.
  void CheckEntries() {
    // Marks where this step's findings begin, so that the clean-up at the end leaves earlier ones
    // alone, including any the caller already had.
    const size_t fromLines = findings_->size();
    for (size_t i = 0; i < trace_.Lines.size(); ++i) {
      const TCatalogueLine& line = trace_.Lines[i];
      const size_t entry = i / 2;
      const std::string& text =
          line.IsTitle ? catalogue_.Titles[entry] : catalogue_.FileNames[entry];
      if (text.find('\n') != std::string::npos) Add(line.Number, TLevel::Error, kStrayLf);
      if (line.IsTitle) {
        CheckTitle(line, entry, text);
      } else {
        CheckFileName(i, entry, text);
      }
    }
    LeaveOutWhatTheShiftCaused(fromLines);
  }

  void CheckTitle(const TCatalogueLine& line, size_t entry, const std::string& text) {
    const std::string title = Quote(catalogue_.Titles[entry], encoding_);
    const auto [first, added] = titleLines_.emplace(text, line.Number);
    if (!added) {
      Add(line.Number, TLevel::Warning,
          "название " + title + " уже есть в строке " + std::to_string(first->second) +
              ": в списке будут два одинаковых теста");
    }
    // True only for a last title with no line after it: five lines give three titles and two
    // names, so entry 2 has no partner.
    if (entry >= catalogue_.FileNames.size()) {
      Add(line.Number, TLevel::Error,
          "у теста " + title +
              " нет строки с именем файла банка: его запуск не сработает; допишите имя "
              "файла или уберите название");
    }
  }

  // Here i is an index into trace_.Lines, not a line number. A file name always follows its title,
  // so i is at least 1 and Lines[i - 1] is that title.
  void CheckFileName(size_t i, size_t entry, const std::string& text) {
    const TCatalogueLine& line = trace_.Lines[i];
    const std::string title = Quote(catalogue_.Titles[entry], encoding_);
    // Found exactly as the launcher finds it when the test is run.
    const TBankChoice choice = ResolveBankFile(directory_, text, encoding_, &folders_);
    // Tested before the lookup's result, so the error comes whether or not the file exists, and
    // such a bank never reaches Banks.
    if (IsTestsFile(choice.Name)) {
      Add(line.Number, TLevel::Error, kTestsDat);
      return;
    }
    const TLookup& bank = choice.Found;
    // Lines "A", "B", "b.dat" pair A with B: no file B is found, but the next title, b.dat, is
    // one, so A lost its file name. A merely misspelt name has an ordinary title after it and gets
    // only the error below.
    if (bank.Match == TLookupMatch::None && !shifted_ && text.find('\n') == std::string::npos &&
        entry + 1 < catalogue_.Titles.size() &&
        ResolveBankFile(directory_, catalogue_.Titles[entry + 1], encoding_, &folders_).Found.Match !=
            TLookupMatch::None) {
      // The next title is a bank's name: this title lost its file name, and every line
      // after it pairs with the wrong partner.
      shifted_ = TFinding{check_.File, trace_.Lines[i - 1].Number, TLevel::Error,
                          "после названия " + title +
                              " нет имени файла — дальше названия и имена файлов перепутаны: "
                              "в списке тестов вместо названия " +
                              Quote(catalogue_.Titles[entry + 1], encoding_) +
                              " будет имя файла, а тест " + title +
                              " и тесты ниже него не запустятся; допишите имя файла банка "
                              "после этой строки"};
    }
    if (bank.Match == TLookupMatch::None) {
      Add(line.Number, TLevel::Error,
          "файл банка " + Quote(text, encoding_) + " не найден: тест " + title + " не запустится");
      return;
    }
    const std::string bankFile = KitFileName(directory_, bank.Path);
    if (bank.Match == TLookupMatch::OtherCase) {
      Add(line.Number, TLevel::Warning,
          "файл банка " + Quote(text, encoding_) + " найден только как «" + bankFile + "»" +
              kOtherCaseAdvice);
    }
    // Normalising makes "x/../a.dat" and "a.dat" one bank, kept with the first line that names it.
    // The comparison is of path text only, so links to the same file stay separate.
    if (banksSeen_.insert(bank.Path.lexically_normal()).second) {
      check_.Banks.push_back({bankFile, bank.Path, line.Number});
    }
  }

  // What follows a lost file name only repeats the mix-up: its findings are left out.
  void LeaveOutWhatTheShiftCaused(size_t fromLines) {
    if (!shifted_) return;
    // Strictly after: findings on the title's own line, such as a repeated title, stay.
    const auto caused = [&](const TFinding& finding) { return finding.Line > shifted_->Line; };
    const auto first = findings_->begin() + static_cast<std::ptrdiff_t>(fromLines);
    // Counted before the erase, while the findings are still there to count.
    const auto leftOut = std::count_if(first, findings_->end(), caused);
    findings_->erase(std::remove_if(first, findings_->end(), caused), findings_->end());
    // Goes to the end, out of line order; CheckKit sorts afterwards, and its stable sort keeps the
    // note below behind this error.
    findings_->push_back(*shifted_);
    if (leftOut > 0) {
      Add(shifted_->Line, TLevel::Note,
          "пропущено замечаний, вызванных этой же ошибкой: " + std::to_string(leftOut));
    }
  }

  // A reference, so the path must outlive the checker.
  const fs::path& directory_;
  std::vector<TFinding>* findings_;
  TCatalogueCheck check_;
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
  TCatalogueTrace trace_;
  TCatalogue catalogue_;
  std::map<std::string, int> titleLines_;
  std::set<fs::path> banksSeen_;
  TFolderIndex folders_;  // a catalogue of thousands of names lists each folder once
  std::optional<TFinding> shifted_;  // a title without its file name, once
};

}  // namespace

// The checker lives only for this expression, so no titles, banks or shift carry over from one
// call to the next.
TCatalogueCheck CheckCatalogue(const fs::path& directory, std::vector<TFinding>* findings) {
  return TCatalogueChecker(directory, findings).Run();
}
