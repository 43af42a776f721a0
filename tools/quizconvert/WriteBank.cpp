// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizconvert/WriteBank.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <array>
#include <span>

#include "kit/bank/LoadBank.h"
#include "kit/catalogue/Catalogue.h"
#include "kit/screen/ScreenTable.h"
#include "platform/OutsideFile.h"
#include "platform/TextBytes.h"
#include "tools/quizcheck/CheckLayout.h"

namespace {

// Turns converted questions into the bytes of a bank file, checks how they fit the kit's screen,
// and adds the bank to the kit's catalogue. MakeBankFile picks one encoding for the whole bank,
// and Write lays out the records and warns of letters replaced and texts cut. CheckBankLayout then
// loads those same bytes back, so it needs the finished bank together with the questions it was
// made from, in the same order. Files are replaced through WriteWholeFile, and what the teacher
// should know is appended to the caller's findings.
constexpr std::string_view kLineEnd = "\r\n";
// The longest text the bank reader takes whole: one read holds the line feed too.
constexpr size_t kMaxTextBytes = kMaxReadLength - 1;
// The demo kit's pictures: a 640 × 480 background and 60 × 60 answer slots.
constexpr QSize kDemoWindow(640, 480);
constexpr QSize kDemoSlot(60, 60);

// The bytes of a text in the bank's encoding.
std::string Encode(std::string_view utf8, TTextEncoding encoding, std::string* missing) {
  // UTF-8 text is copied as it is and `missing` stays untouched; only Windows-1251 can lack a
  // letter.
  return encoding == TTextEncoding::Utf8 ? std::string(utf8) : EncodeCp1251(utf8, missing);
}

// A text cut to the bytes the reader takes whole, never inside a UTF-8 letter.
bool CutToLine(std::string* bytes, TTextEncoding encoding) {
  if (bytes->size() <= kMaxTextBytes) return false;
  // `end` is the first byte to drop. A byte of the form 10xxxxxx continues a letter, so the cut
  // moves back to that letter's first byte and the whole letter goes. When a two-byte Russian
  // letter straddles the limit, the text ends one byte short of it. In Windows-1251 a letter is
  // one byte and any cut will do.
  size_t end = kMaxTextBytes;
  if (encoding == TTextEncoding::Utf8) {
    while (end > 0 && (static_cast<unsigned char>((*bytes)[end]) & 0xC0) == 0x80) --end;
  }
  bytes->resize(end);
  return true;
}

// "140 знаков": the letters of a text in the bank's encoding.
std::string Letters(std::string_view bytes, TTextEncoding encoding) {
  // UTF-8 is counted in QString's UTF-16 units: a Russian letter is one, an emoji outside the
  // basic plane is two. In Windows-1251 the bytes are the letters.
  const int64_t letters =
      encoding == TTextEncoding::Utf8
          ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).size()
          : static_cast<int64_t>(bytes.size());
  return CountWord(letters, "знак", "знака", "знаков");
}

TBankFile Write(const std::vector<TConvertedQuestion>& questions, TTextEncoding encoding,
                std::vector<TFinding>* findings) {
  TBankFile bank;
  bank.Encoding = encoding;
  for (const TConvertedQuestion& question : questions) {
    // Writes one text as one line of the bank. Findings quote the question's original UTF-8 text,
    // not the encoded bytes, so they stay readable in either encoding.
    const auto add = [&](std::string_view utf8, int line, const char* what) {
      std::string missing;
      std::string bytes = Encode(utf8, encoding, &missing);
      if (!missing.empty()) {
        findings->push_back({question.File, line, TLevel::Warning,
                             AboutQuestion(question.Text) + "в тексте " + what +
                                 " есть знаки, которых нет в кодировке Windows-1251 (" +
                                 Quoted(missing) +
                                 "): они записаны как «?»; чтобы сохранить их, запишите банк "
                                 "в UTF-8 (ключ --utf8)"});
      }
      // Measured before the cut: the warning names both the full length and what is left.
      const std::string full = Letters(bytes, encoding);
      if (CutToLine(&bytes, encoding)) {
        findings->push_back(
            {question.File, line, TLevel::Warning,
             AboutQuestion(question.Text) + "текст " + what + " длиннее строки банка (" + full +
                 ", а программа читает строку не длиннее " + std::to_string(kMaxTextBytes) +
                 " байт): он обрезан до " + Letters(bytes, encoding)});
      }
      bank.Bytes.append(bytes).append(kLineEnd);
    };
    add(question.Text, question.Line, "вопроса");
    // A record is the question, the number of answers, the answers and an empty line, so a
    // question with 4 answers takes 7 lines. The count must equal the number of answer lines that
    // follow.
    bank.Bytes.append(std::to_string(question.Answers.size())).append(kLineEnd);
    for (size_t a = 0; a < question.Answers.size(); ++a) {
      // Answers[0] is the right answer. AnswerLines runs parallel to Answers and must be at least
      // as long.
      add(question.Answers[a], question.AnswerLines[a], a == 0 ? "правильного ответа" : "ответа");
    }
    bank.Bytes.append(kLineEnd);
  }
  return bank;
}

}  // namespace

TBankFile MakeBankFile(const std::vector<TConvertedQuestion>& questions, bool utf8Allowed,
                       std::vector<TFinding>* findings) {
  bool needsUtf8 = false;
  for (const TConvertedQuestion& question : questions) {
    std::string missing;
    // A trial encoding: the bytes are dropped, and only the letters Windows-1251 lacks matter
    // here.
    EncodeCp1251(question.Text, &missing);
    for (const std::string& answer : question.Answers) EncodeCp1251(answer, &missing);
    needsUtf8 |= !missing.empty();
  }
  // Kept apart from the caller's findings until the encoding is final. If the bank is written
  // again below, these warnings no longer fit: a Russian text takes twice the bytes in UTF-8 and
  // may be cut elsewhere.
  std::vector<TFinding> cp1251Findings;
  TBankFile bank =
      Write(questions, needsUtf8 && utf8Allowed ? TTextEncoding::Utf8 : TTextEncoding::Cp1251,
            &cp1251Findings);
  // This switch to UTF-8 is made even when utf8Allowed is false.
  if (bank.Encoding == TTextEncoding::Cp1251 &&
      DetectTextEncoding(bank.Bytes) == TTextEncoding::Utf8) {
    // Windows-1251 bytes that happen to read as UTF-8 would be shown as such: UTF-8
    // itself then says the same letters.
    std::vector<TFinding> utf8Findings;
    bank = Write(questions, TTextEncoding::Utf8, &utf8Findings);
    findings->insert(findings->end(), utf8Findings.begin(), utf8Findings.end());
    findings->push_back({questions.front().File, 1, TLevel::Note,
                         "банк записан в UTF-8: в Windows-1251 его буквы программы приняли бы "
                         "за UTF-8"});
    return bank;
  }
  findings->insert(findings->end(), cp1251Findings.begin(), cp1251Findings.end());
  // UTF-8 at this point means some question had a letter Windows-1251 lacks, so the list is not
  // empty and front() exists.
  if (bank.Encoding == TTextEncoding::Utf8) {
    findings->push_back({questions.front().File, 1, TLevel::Note,
                         "банк записан в кодировке UTF-8: в текстах есть знаки, которых нет в "
                         "Windows-1251"});
  }
  return bank;
}

TKitScreen BankScreen(const std::filesystem::path& directory) {
  std::error_code error;
  // The overload with an error code does not throw; a folder that cannot be looked into gives the
  // demo sizes, as does one without the background picture.
  if (std::filesystem::exists(directory / kBackgroundFile, error)) {
    // Only the sizes are wanted here, so what CheckPictures finds wrong with the pictures is
    // dropped.
    std::vector<TFinding> ignored;
    return CheckPictures(directory, &ignored);
  }
  TKitScreen screen;
  screen.Window = kDemoWindow;
  for (auto& slot : screen.Slots) slot = kDemoSlot;
  return screen;
}

void CheckBankLayout(const std::vector<TConvertedQuestion>& questions, const TBankFile& bank,
                     const TKitScreen& screen, std::vector<TFinding>* findings) {
  // The texts as the runner will read them: from the bank's own bytes.
  const TBank loaded = LoadBank(std::string_view(bank.Bytes));
  TLayoutCheck layout(screen);
  // Loaded records are matched to questions by position; the loop ends with the shorter list.
  for (size_t q = 0; q < loaded.size() && q < questions.size(); ++q) {
    const TConvertedQuestion& question = questions[q];
    std::array<std::string_view, kSlotCount + 1> texts;
    const size_t n = loaded[q].TextsInto(texts);
    // Without this check n - 1 below would wrap around to a huge size.
    if (n == 0) continue;
    TRecordLines lines;
    lines.Question = question.Line;
    // texts[0] is the question and the answers follow it: n = 5 gives 4 answers.
    const std::span<const std::string_view> answers(texts.data() + 1, n - 1);
    const TAnswerLines answerLines(0, question.AnswerLines.data(), answers.size());
    layout.Check(
        texts[0], answers, lines, answerLines, bank.Encoding,
        [&](int line, TLevel level, std::string text) {
          findings->push_back({question.File, line, level, AboutQuestion(question.Text) + text});
        });
  }
}

bool AddCatalogueEntry(const std::filesystem::path& directory, std::string_view titleUtf8,
                       const std::string& bankFileName, bool utf8Allowed,
                       std::vector<TFinding>* findings, std::string* error) {
  const std::filesystem::path path = directory / std::string(kCatalogueName);
  const std::string shown(kCatalogueName);
  std::string bytes;
  std::error_code exists;
  // A catalogue that does not exist yet is no error: `bytes` stays empty and the file is created
  // with this one entry.
  if (std::filesystem::exists(path, exists)) {
    TFileRead file = ReadOutsideFile(path, kMaxCatalogueFileBytes);
    if (!file.Ok()) {
      *error = shown + " не читается: " + FileErrorWords(file.Error);
      // Leaving here keeps an unreadable catalogue as it is; going on would replace it with a file
      // holding only the new entry.
      return false;
    }
    bytes = std::move(file.Bytes);
  }
  const TCatalogue catalogue = ReadCatalogue(bytes);
  std::string missing;
  EncodeCp1251(std::string(titleUtf8) + bankFileName, &missing);
  const bool utf8File = DetectTextEncoding(bytes) == TTextEncoding::Utf8;
  // One file has one encoding, so an existing catalogue keeps its own. An empty or new one becomes
  // UTF-8 only when that is allowed and the title or the file name needs it.
  const TTextEncoding encoding = utf8File || (bytes.empty() && utf8Allowed && !missing.empty())
                                     ? TTextEncoding::Utf8
                                     : TTextEncoding::Cp1251;
  std::string title = Encode(titleUtf8, encoding, nullptr);
  const std::string name = Encode(bankFileName, encoding, nullptr);
  for (const std::string& listed : catalogue.FileNames) {
    // Names are compared byte for byte in the catalogue's encoding, which is why the name is
    // encoded first. A bank already listed counts as success, and nothing is written.
    if (listed == name) {
      findings->push_back({shown, 1, TLevel::Note,
                           "банк «" + bankFileName + "» уже есть в каталоге: каталог не изменён"});
      return true;
    }
  }
  if (encoding == TTextEncoding::Cp1251 && !missing.empty()) {
    findings->push_back({shown, 1, TLevel::Warning,
                         "в названии теста или имени файла есть знаки, которых нет в кодировке "
                         "Windows-1251 (" +
                             Quoted(missing) + "): они записаны как «?»"});
  }
  if (title.size() > kMaxCatalogueLine) {
    title.resize(kMaxCatalogueLine);
    findings->push_back(
        {shown, 1, TLevel::Warning,
         "название теста длиннее " + std::to_string(kMaxCatalogueLine) + " байт: оно обрезано"});
  }
  // The new lines go in front of a Ctrl-Z, which ends what the launcher reads.
  const size_t end = std::min(bytes.find(kCtrlZ), bytes.size());
  std::string lines;
  // Finishes a last line left without an end; otherwise the title would be glued to the last file
  // name.
  if (end > 0 && bytes[end - 1] != '\r' && bytes[end - 1] != '\n') lines.append(kLineEnd);
  if (end > 0 && bytes[end - 1] == '\n' && (end < 2 || bytes[end - 2] != '\r')) {
    // A line feed alone ends no catalogue line.
    lines.append(kLineEnd);
  }
  lines.append(title).append(kLineEnd).append(name).append(kLineEnd);
  // A Ctrl-Z and whatever follows it stay in place after the new entry.
  bytes.insert(end, lines);
  return WriteWholeFile(path, bytes, error);
}

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  // QSaveFile writes to a temporary file and puts it in place of the old one only in commit(). On
  // any return before that the old file keeps its content.
  QSaveFile file(QString::fromStdString(path.string()));
  const bool opened = file.open(QIODevice::WriteOnly);
  // A short write counts as a failure, and a file that did not open is not written to at all.
  const bool written = opened && file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                     static_cast<qint64>(bytes.size());
  if (written && file.commit()) return true;
  // Qt words its errors in English: the teacher is told in Russian.
  *error = !opened    ? "файл нельзя создать (нет такой папки или нет прав на запись)"
           : !written ? "запись не удалась (нет места на диске?)"
                      : "файл не удалось заменить новым";
  return false;
}
