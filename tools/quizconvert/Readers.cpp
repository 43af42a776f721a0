// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizconvert/Readers.h"

#include <algorithm>
#include <string>

#include "platform/CyrillicCodePage.h"
#include "platform/OutsideFile.h"
#include "tools/quizconvert/PlainText.h"

namespace {

// Decides which quiz format each input file is in and runs the reader for it, gathering the
// questions and findings of all files in one TConversion. ImportFiles takes the files in the order
// given: BeginFile comes first, then the format is the caller's or the one RecognisedFormat finds,
// and ReadInput hands the content to the matching reader. A file of no recognised format goes to
// ReadUnrecognised, which tries the table reader on a conversion of its own, so that a failed try
// adds one error to the shared result and nothing else.
std::string LowerExtension(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder: "week.1/quiz" has no extension, while
  // "week.1/quiz.GIFT" gives "gift".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string extension(fileName.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// Whether some line, trimmed, starts with `prefix`.
bool HasLineStarting(std::string_view text, std::string_view prefix) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may have no line feed; it then runs to the end of the text.
    if (end == std::string_view::npos) end = text.size();
    if (Trimmed(text.substr(start, end - start)).starts_with(prefix)) return true;
    start = end + 1;
  }
  return false;
}

// GIFT's answer braces: a '{' later closed, with a choice mark or a true/false inside.
bool HasGiftAnswers(std::string_view text) {
  for (size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    // An escaped "\{" is a brace in the question's own words and opens no answers.
    if (open > 0 && text[open - 1] == '\\') continue;
    const size_t close = text.find('}', open);
    // With no '}' after this brace there is none after a later one either, so the search can stop.
    if (close == std::string_view::npos) return false;
    const std::string_view inside = Trimmed(text.substr(open + 1, close - open - 1));
    // Empty braces count too: "Describe a cell. {}" is taken as GIFT. Braces around plain words,
    // as in "{see page 5}", are passed over and the search goes on from the next '{'.
    if (inside.find_first_of("=~#") != std::string_view::npos || inside == "T" || inside == "F" ||
        inside == "TRUE" || inside == "FALSE" || inside.empty()) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<TInputFormat> FormatByName(std::string_view name) {
  if (name == "aiken") return TInputFormat::Aiken;
  if (name == "gift") return TInputFormat::Gift;
  if (name == "moodle-xml" || name == "xml") return TInputFormat::MoodleXml;
  // Both names lead to one reader, which finds the separator from the rows themselves.
  if (name == "csv" || name == "tsv") return TInputFormat::Table;
  return std::nullopt;
}

const char* FormatName(TInputFormat format) {
  switch (format) {
    case TInputFormat::Aiken:
      return "Aiken";
    case TInputFormat::Gift:
      return "GIFT";
    case TInputFormat::MoodleXml:
      return "Moodle XML";
    case TInputFormat::Table:
      return "CSV/TSV";
  }
  return "";
}

TInputFormat DetectFormat(std::string_view fileName, std::string_view bytes) {
  return RecognisedFormat(fileName, bytes).value_or(TInputFormat::Table);
}

std::optional<TInputFormat> RecognisedFormat(std::string_view fileName, std::string_view bytes) {
  const std::string extension = LowerExtension(fileName);
  // The first mebibyte is enough to tell the format, so a large file is not decoded whole just for
  // this.
  const std::string text =
      DecodeInput(bytes.substr(0, std::min<size_t>(bytes.size(), 1 << 20))).Text;
  const std::string_view head = Trimmed(text);
  // XML goes first, so a file that starts with "<?xml" or "<quiz" is read as Moodle XML even when
  // it is named "quiz.csv".
  if (extension == "xml" || head.starts_with("<?xml") || head.starts_with("<quiz")) {
    return TInputFormat::MoodleXml;
  }
  // The extensions are asked before the two text searches below: a CSV row that starts with
  // "ANSWER:" or holds "{=}" does not turn the table into another format.
  if (extension == "csv" || extension == "tsv") return TInputFormat::Table;
  if (extension == "gift") return TInputFormat::Gift;
  if (extension == "aiken") return TInputFormat::Aiken;
  if (HasLineStarting(text, "ANSWER:")) return TInputFormat::Aiken;
  if (HasGiftAnswers(text)) return TInputFormat::Gift;
  return std::nullopt;
}

void ReadInput(TInputFormat format, std::string_view bytes, TConversion* conversion) {
  // Moodle XML must get the raw bytes, before DecodeInput: its reader follows the encoding the XML
  // declares, which would no longer match decoded text.
  if (format == TInputFormat::MoodleXml) return ReadMoodleXml(bytes, conversion);
  const TInputText input = DecodeInput(bytes);
  if (std::string_view(input.Encoding) == CodePageName(TCodePage::Koi8r) ||
      std::string_view(input.Encoding) == CodePageName(TCodePage::Cp866)) {
    // Read right, but named: a teacher who meant another code page sees the guess.
    conversion->Report(1, TLevel::Note, std::string("файл прочитан в кодировке ") + input.Encoding);
  }
  switch (format) {
    case TInputFormat::Aiken:
      return ReadAiken(input.Text, conversion);
    case TInputFormat::Gift:
      return ReadGift(input.Text, conversion);
    case TInputFormat::Table:
      return ReadTable(input.Text, conversion);
    case TInputFormat::MoodleXml:
      break;
  }
}

namespace {

// Reads a file nothing told the format of as a table, the last format left, and
// takes what it gives only when it reads as one: more questions than losses. Otherwise
// one error names the formats tried instead of a loss for every line.
void ReadUnrecognised(std::string_view bytes, TConversion* conversion) {
  TConversion table;
  table.BeginFile(conversion->File());
  ReadInput(TInputFormat::Table, bytes, &table);
  const auto losses = static_cast<size_t>(
      std::count_if(table.Findings().begin(), table.Findings().end(),
                    [](const TFinding& finding) { return finding.Level != TLevel::Note; }));
  // Equal counts are not enough: 5 questions with 2 losses are taken, 3 questions with 3 losses
  // are not. Notes, such as the one on a skipped header row, do not count as losses.
  if (!table.Questions().empty() && table.Questions().size() > losses) {
    conversion->Take(std::move(table));
    return;
  }
  conversion->Report(1, TLevel::Error,
                     "формат не распознан: в файле нет вопросов ни в формате GIFT, ни в Moodle "
                     "XML, ни в Aiken, ни таблицы CSV/TSV (вопрос; правильный ответ; другие "
                     "ответы); если файл всё же в одном из них, укажите формат ключом --from");
}

}  // namespace

TConversion ImportFiles(const std::vector<std::string>& paths, std::optional<TInputFormat> format) {
  TConversion conversion;
  for (const std::string& path : paths) {
    conversion.BeginFile(path);
    const TFileRead file = ReadOutsideFile(path, kMaxInputBytes);
    if (!file.Ok()) {
      conversion.Report(1, TLevel::Error,
                        std::string("файл не читается: ") + FileErrorWords(file.Error));
      continue;
    }
    const std::optional<TInputFormat> found = format ? format : RecognisedFormat(path, file.Bytes);
    if (!found) {
      ReadUnrecognised(file.Bytes, &conversion);
      continue;
    }
    // The conversion already holds the results of earlier files, so only growth past these two
    // counts shows that this file gave something.
    const size_t questions = conversion.Questions().size();
    const size_t findings = conversion.Findings().size();
    ReadInput(*found, file.Bytes, &conversion);
    if (conversion.Questions().size() == questions && conversion.Findings().size() == findings) {
      // The advice to name the format with --from is added only when the format was recognised
      // here, not when the caller gave it.
      conversion.Report(1, TLevel::Error,
                        std::string("в файле не найдено ни одного вопроса в формате ") +
                            FormatName(*found) +
                            (format ? "" : "; если формат другой, укажите его ключом --from"));
    }
  }
  return conversion;
}
