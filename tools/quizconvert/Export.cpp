// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizconvert/Export.h"

#include "kit/bank/LoadBank.h"
#include "platform/TextEncoding.h"
#include "tools/quizconvert/Conversion.h"
#include "tools/quizconvert/PlainText.h"

namespace {

// Characters GIFT gives a meaning to, each written after a backslash.
constexpr std::string_view kGiftSpecial = "~=#{}:\\";
// The letters of a question's name in Moodle XML.
constexpr size_t kNameBytes = 60;

// Works byte by byte, which suits UTF-8: the special characters are ASCII, and no byte of a longer
// letter can equal one. "a=b" becomes "a\=b".
std::string GiftEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (kGiftSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Each source character is replaced once, so the '&' of an entity just written is not escaped
// again: "a<b" gives "a&lt;b". Control characters pass through; question and answer texts have had
// theirs replaced in Carried.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append("&quot;");
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The first words of a text, at most kNameBytes bytes, not cut inside a letter.
std::string_view FirstWords(std::string_view text) {
  if (text.size() <= kNameBytes) return text;
  // The text is longer than kNameBytes here, so text[end] exists. The loop steps back from a UTF-8
  // continuation byte to the start of its letter: one Latin letter followed by two-byte Cyrillic
  // ones is cut at 59, not 60.
  size_t end = kNameBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // The search includes position end itself, so a word that finishes exactly there is kept whole.
  // A space at position 0 is ignored, since cutting there would leave an empty name.
  const size_t space = text.rfind(' ', end);
  return text.substr(0, space != std::string_view::npos && space > 0 ? space : end);
}

// Writes one format; the questions come checked and in UTF-8.
class TWriter {
 public:
  virtual ~TWriter() = default;
  // ExportBank calls Begin once, then Question for each question kept, then End once; all of them
  // append to Bytes.
  virtual void Begin(std::string_view category) = 0;
  virtual void Question(std::string_view text, const std::vector<std::string>& answers) = 0;
  virtual void End() = 0;
  std::string Bytes;
};

class TGiftWriter final : public TWriter {
 public:
  void Begin(std::string_view category) override {
    Bytes.append("// quizconvert\n$CATEGORY: ").append(GiftEscaped(category)).append("\n\n");
  }
  void Question(std::string_view text, const std::vector<std::string>& answers) override {
    // The marker is written outside the escaping so that it works as one; it makes Moodle read the
    // text as plain, not as markup.
    Bytes.append("[plain]").append(GiftEscaped(text)).append(" {\n");
    for (size_t a = 0; a < answers.size(); ++a) {
      // The first answer is the right one by position alone, so callers must keep it at index 0.
      Bytes.append(a == 0 ? "\t=" : "\t~");
      // A text that starts with '%' would be read as a weight: the weight goes first.
      if (answers[a].starts_with("%")) Bytes.append(a == 0 ? "%100%" : "%0%");
      // One that starts with '[' would be read as a format marker ("[html]"): the
      // marker goes first, and the text's own '[' stays text.
      if (answers[a].starts_with("[")) Bytes.append("[plain]");
      // Only the answer itself is escaped; the prefixes above must keep their special characters.
      // Carried has already turned line breaks into spaces, so each answer stays on one line.
      Bytes.append(GiftEscaped(answers[a])).append("\n");
    }
    // The blank line is what separates one GIFT question from the next.
    Bytes.append("}\n\n");
  }
  void End() override {}
};

class TMoodleXmlWriter final : public TWriter {
 public:
  void Begin(std::string_view category) override {
    Bytes.append(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<quiz>\n"
        "  <question type=\"category\">\n"
        "    <category>\n"
        "      <text>$course$/top/");
    // The category goes below the course's top category, and the elements opened for it are closed
    // here; <quiz> stays open until End.
    Bytes.append(XmlEscaped(category))
        .append(
            "</text>\n"
            "    </category>\n"
            "  </question>\n");
  }
  void Question(std::string_view text, const std::vector<std::string>& answers) override {
    Bytes.append(
        "  <question type=\"multichoice\">\n"
        "    <name>\n"
        "      <text>");
    // The name is cut first and escaped after, so the cut cannot fall inside an entity such as
    // "&amp;".
    Bytes.append(XmlEscaped(FirstWords(text)))
        .append(
            "</text>\n"
            "    </name>\n"
            "    <questiontext format=\"plain_text\">\n"
            "      <text>");
    // Answers are written with the right one first, so shuffleanswers must stay true or Moodle
    // would show the right answer first in every question.
    Bytes.append(XmlEscaped(text))
        .append(
            "</text>\n"
            "    </questiontext>\n"
            "    <defaultgrade>1</defaultgrade>\n"
            "    <penalty>0</penalty>\n"
            "    <hidden>0</hidden>\n"
            "    <single>true</single>\n"
            "    <shuffleanswers>true</shuffleanswers>\n"
            "    <answernumbering>abc</answernumbering>\n");
    for (size_t a = 0; a < answers.size(); ++a) {
      Bytes.append(a == 0 ? "    <answer fraction=\"100\" format=\"plain_text\">\n"
                          : "    <answer fraction=\"0\" format=\"plain_text\">\n");
      Bytes.append("      <text>").append(XmlEscaped(answers[a])).append("</text>\n");
      Bytes.append("    </answer>\n");
    }
    Bytes.append("  </question>\n");
  }
  void End() override { Bytes.append("</quiz>\n"); }
};

// A text as the format carries it: control characters, which neither format keeps,
// as spaces. Names what will not come back as it is.
std::string Carried(std::string_view text, const char* what, std::string_view question,
                    const std::string& file, int line, std::vector<TFinding>* findings) {
  std::string out(text);
  bool controls = false;
  for (char& c : out) {
    // Without the unsigned cast, bytes of non-ASCII letters would be negative where char is signed
    // and would turn into spaces.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ', controls = true;
  }
  // One warning a text, however many characters were replaced.
  if (controls) {
    findings->push_back({file, line, TLevel::Warning,
                         AboutQuestion(question) + "в тексте " + what +
                             " есть табуляция или управляющие знаки: они записаны пробелами"});
  }
  // Checked after the replacement, so a tab at the end, now a space, brings both warnings. The
  // spaces are only reported; the returned text keeps them.
  if (Trimmed(out).size() != out.size()) {
    findings->push_back({file, line, TLevel::Warning,
                         AboutQuestion(question) + "пробелы в начале или в конце текста " + what +
                             " при обратном чтении пропадут"});
  }
  return out;
}

// A question's answers as the export keeps them, with their lines: an empty wrong one
// left out with a note at its line; none at all when the right answer is empty.
std::pair<std::vector<std::string>, std::vector<int>> KeptAnswers(
    const TQuestion& question, const TAnswerLines& lines, TTextEncoding encoding,
    std::string_view text, const std::string& file, std::vector<TFinding>* findings) {
  std::vector<std::string> answers;
  std::vector<int> kept;
  for (int32_t a = 0; a < question.AnswerCount(); ++a) {
    std::string answer = DecodeText(question.Answer(a), encoding);
    const int line = lines[static_cast<size_t>(a)];
    // Leaves both lists empty, which ExportBank takes to mean that the right answer is blank.
    // Later answers are not looked at, so they add no notes.
    if (a == 0 && Trimmed(answer).empty()) break;
    if (Trimmed(answer).empty()) {
      findings->push_back(
          {file, line, TLevel::Note, AboutQuestion(text) + "пустой ответ в выгрузку не вошёл"});
      continue;
    }
    answers.push_back(std::move(answer));
    // Lines are kept beside the answers because skipping shifts the positions: if answer 1 is
    // blank, answer 2 moves to index 1 with its own line.
    kept.push_back(line);
  }
  return {std::move(answers), std::move(kept)};
}

}  // namespace

TExport ExportBank(std::string_view bankBytes, TExportFormat format, const std::string& file,
                   std::string_view category, std::vector<TFinding>* findings) {
  TBankTrace trace;
  // Fills the trace as it loads, so the trace can be read only after this call; its records are
  // then indexed like the bank's questions.
  const TBank bank = LoadBank(bankBytes, &trace);
  const TTextEncoding encoding = DetectTextEncoding(bankBytes);
  TGiftWriter gift;
  TMoodleXmlWriter xml;
  // The two writers are unrelated types to the conditional operator, so one branch is cast to the
  // common base. The reference binds to the chosen writer itself, with no copy.
  TWriter& writer = format == TExportFormat::Gift ? static_cast<TWriter&>(gift) : xml;
  // Written even when no question follows, so an empty bank still gives the format's opening and
  // closing with a count of 0.
  writer.Begin(category);
  TExport result;
  for (size_t q = 0; q < bank.size(); ++q) {
    const TQuestion& question = bank[q];
    const TRecordLines& lines = trace.Records[q];
    const TAnswerLines answerLines = trace.Answers(q);
    const std::string text = DecodeText(question.Text(), encoding);
    const auto lose = [&](int line, const std::string& what) {
      findings->push_back({file, line, TLevel::Warning, AboutQuestion(text) + what});
    };
    // Also makes sure that the question has an answer 0 before the checks below use it.
    if (question.AnswerCount() < 2) {
      lose(lines.Question, "меньше двух ответов — в выгрузку не вошёл");
      continue;
    }
    if (Trimmed(text).empty()) {
      lose(lines.Question, "пустой текст вопроса — в выгрузку не вошёл");
      continue;
    }
    // Notes about blank wrong answers are added here, even if the question is then left out for
    // having too few.
    auto [answers, keptLines] = KeptAnswers(question, answerLines, encoding, text, file, findings);
    if (answers.empty()) {
      lose(answerLines[0], "правильный ответ пустой — в выгрузку не вошёл");
      continue;
    }
    // A right answer with two blank wrong ones passes the first count with three, but only one is
    // left here.
    if (answers.size() < 2) {
      lose(lines.Question, "кроме пустых, меньше двух ответов — в выгрузку не вошёл");
      continue;
    }
    // GiftEscaped leaves "->" as it is, since neither character is in kGiftSpecial. This only
    // warns; the question is still written.
    if (format == TExportFormat::Gift && answers[0].find("->") != std::string::npos) {
      lose(keptLines[0],
           "в правильном ответе есть «->»: Moodle прочтёт вопрос верно, но другие программы, "
           "читающие GIFT, могут принять его за вопрос на соответствие");
    }
    // Runs after the last check that can drop the question, so a dropped one gets no warnings
    // about its spaces or control characters.
    const std::string carried = Carried(text, "вопроса", text, file, lines.Question, findings);
    for (size_t a = 0; a < answers.size(); ++a) {
      // Uses keptLines, not answerLines, because a here counts only the answers that were kept.
      answers[a] = Carried(answers[a], "ответа", text, file, keptLines[a], findings);
    }
    writer.Question(carried, answers);
    ++result.Questions;
  }
  writer.End();
  // Bytes may be taken only after End, which for Moodle XML adds the closing </quiz>.
  result.Bytes = std::move(writer.Bytes);
  return result;
}
