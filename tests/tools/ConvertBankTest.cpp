// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's banks: as the kit's reader reads them, their encodings and limits,
// the catalogue line, and the way out to GIFT and Moodle XML and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/bank/LoadBank.h"
#include "tests/common/ScratchDir.h"
#include "tools/quizcheck/CheckBank.h"
#include "tools/quizconvert/Export.h"
#include "tools/quizconvert/Readers.h"
#include "tools/quizconvert/WriteBank.h"

namespace {

// Tests the converter on small banks built in memory: questions go through MakeBankFile, and the
// resulting bytes are compared directly, decoded again with the kit's own reader, or exported and
// read back. Question makes the input, with each answer one line below the last, so that findings
// can be traced to a source line; Texts and HasFinding inspect the results. The findings lists are
// only added to, so a test that reuses one clears it or allows for what is already there.
TConvertedQuestion Question(std::string text, std::vector<std::string> answers, int line = 1) {
  TConvertedQuestion question;
  question.Text = std::move(text);
  question.File = "in.gift";
  question.Line = line;
  for (size_t a = 0; a < answers.size(); ++a)
    question.AnswerLines.push_back(line + 1 + static_cast<int>(a));
  question.Answers = std::move(answers);
  return question;
}

// The bank's texts as the runner reads them, decoded.
std::vector<std::string> Texts(const std::string& bytes) {
  // The encoding is worked out once from the whole bank, not text by text, since a short piece
  // alone could fit both encodings.
  const TTextEncoding encoding = DetectTextEncoding(bytes);
  std::vector<std::string> texts;
  for (const TQuestion& question : LoadBank(std::string_view(bytes))) {
    texts.push_back(DecodeText(question.Text(), encoding));
    for (int32_t a = 0; a < question.AnswerCount(); ++a) {
      texts.push_back(DecodeText(question.Answer(a), encoding));
    }
  }
  return texts;
}

// The line must match exactly and the words may stand anywhere in the message. The level is not
// looked at, so tests that depend on it check it themselves.
bool HasFinding(const std::vector<TFinding>& findings, int line, const std::string& words) {
  for (const TFinding& finding : findings) {
    if (finding.Line == line && finding.Text.find(words) != std::string::npos) return true;
  }
  return false;
}

TEST(ConvertBank, WritesRecordsTheReaderAndTheCheckerTakeWithoutAWord) {
  std::vector<TFinding> findings;
  const TBankFile bank =
      MakeBankFile({Question("Столица?", {"Париж", "Лион", "Ницца"}), Question("2+2", {"4", "5"})},
                   false, &findings);
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(bank.Encoding, TTextEncoding::Cp1251);
  EXPECT_EQ(bank.Bytes,
            "\xD1\xF2\xEE\xEB\xE8\xF6\xE0?\r\n3\r\n\xCF\xE0\xF0\xE8\xE6\r\n\xCB\xE8\xEE\xED\r\n"
            "\xCD\xE8\xF6\xF6\xE0\r\n\r\n2+2\r\n2\r\n4\r\n5\r\n\r\n");
  std::vector<TFinding> checked;
  CheckBank("bank.dat", bank.Bytes, &checked);
  // Notes are allowed because a bank this small earns one for having fewer than 35 questions. A
  // warning or an error would mean that the converter writes something the checker objects to.
  for (const TFinding& finding : checked) EXPECT_EQ(finding.Level, TLevel::Note) << finding.Text;
}

TEST(ConvertBank, LettersWindows1251LacksTakeUtf8OnlyWhenAllowed) {
  const std::vector<TConvertedQuestion> questions = {Question("café ≤ 3", {"é", "ë"}, 5)};
  std::vector<TFinding> findings;
  const TBankFile cp1251 = MakeBankFile(questions, false, &findings);
  EXPECT_EQ(cp1251.Encoding, TTextEncoding::Cp1251);
  // Each letter that Windows-1251 lacks turns into one question mark, so é and ≤ are lost
  // separately and the rest of the text keeps its place.
  EXPECT_EQ(Texts(cp1251.Bytes), (std::vector<std::string>{"caf? ? 3", "?", "?"}));
  EXPECT_TRUE(HasFinding(findings, 5, "(«é≤»)"));
  EXPECT_TRUE(HasFinding(findings, 6, "--utf8"));
  EXPECT_TRUE(HasFinding(findings, 7, "(«ë»)"));

  findings.clear();
  const TBankFile utf8 = MakeBankFile(questions, true, &findings);
  EXPECT_EQ(utf8.Encoding, TTextEncoding::Utf8);
  EXPECT_EQ(Texts(utf8.Bytes), (std::vector<std::string>{"café ≤ 3", "é", "ë"}));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].Level, TLevel::Note);
  EXPECT_NE(findings[0].Text.find("UTF-8"), std::string::npos);

  // Letters Windows-1251 has stay in it, --utf8 or not.
  findings.clear();
  EXPECT_EQ(MakeBankFile({Question("Ёж", {"да", "нет"})}, true, &findings).Encoding,
            TTextEncoding::Cp1251);
}

TEST(ConvertBank, Windows1251BytesThatReadAsUtf8AreWrittenInUtf8) {
  // "Рё" in Windows-1251 is D0 B8, which is UTF-8 for "и".
  std::vector<TFinding> findings;
  // All three texts are the same on purpose: the whole file has to pass for UTF-8. An ordinary
  // answer such as "да", E4 E0, would break that, and Windows-1251 would do. UTF-8 is chosen here
  // although the argument does not ask for it.
  const TBankFile bank = MakeBankFile({Question("Рё", {"Рё", "Рё"})}, false, &findings);
  EXPECT_EQ(bank.Encoding, TTextEncoding::Utf8);
  EXPECT_EQ(Texts(bank.Bytes), (std::vector<std::string>{"Рё", "Рё", "Рё"}));
}

TEST(ConvertBank, TextsOverTheLineLimitAreCutWholeLettersAndNamed) {
  const std::string ascii(300, 'a');
  std::string cyrillic;
  for (int i = 0; i < 140; ++i) cyrillic += "я";
  std::vector<TFinding> findings;
  // The limit of 253 applies to the bytes written. The 140 Cyrillic letters take 280 bytes in the
  // UTF-8 source but 140 in Windows-1251, so they survive whole, and only the question of 300 is
  // cut.
  const TBankFile cp1251 = MakeBankFile({Question(ascii, {cyrillic, "b"}, 3)}, false, &findings);
  EXPECT_EQ(Texts(cp1251.Bytes)[0], std::string(253, 'a'));
  EXPECT_EQ(Texts(cp1251.Bytes)[1], cyrillic);  // 140 bytes in Windows-1251
  EXPECT_EQ(Texts(cp1251.Bytes)[2], "b");
  EXPECT_TRUE(HasFinding(findings, 3, "300 знаков"));
  EXPECT_EQ(findings.size(), 1u);

  findings.clear();
  // The é forces UTF-8, where the same answer takes 280 bytes. Two bytes a letter leave room for
  // 126 letters, 252 bytes, and the odd byte stays unused so that no letter is split.
  const TBankFile utf8 = MakeBankFile({Question("é", {cyrillic, "b"}, 3)}, true, &findings);
  std::string cut;
  for (int i = 0; i < 126; ++i) cut += "я";
  EXPECT_EQ(Texts(utf8.Bytes)[1], cut);
  EXPECT_TRUE(HasFinding(findings, 4, "обрезан до 126 знаков"));
}

TEST(ConvertBank, LayoutWarningsComeAtTheInputLines) {
  const std::string longAnswer =
      "Очень длинный ответ, который не поместится рядом с картинкой ответа на экране программы "
      "тестирования, потому что в нём слишком много слов для четырёх строк, и ещё немного слов";
  std::string longQuestion;
  // Forty copies of six characters make 240 bytes in Windows-1251, under the line limit, so the
  // question reaches the layout check uncut.
  for (int i = 0; i < 40; ++i) longQuestion += "слово ";
  const std::vector<TConvertedQuestion> questions = {Question("Короткий", {"да", "нет"}, 1),
                                                     Question(longQuestion, {"a", longAnswer}, 10)};
  std::vector<TFinding> findings;
  const TBankFile bank = MakeBankFile(questions, false, &findings);
  CheckBankLayout(questions, bank, BankScreen("/nonexistent"), &findings);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].File, "in.gift");
  EXPECT_EQ(findings[0].Line, 10);
  EXPECT_NE(findings[0].Text.find("вопрос «слово слово"), std::string::npos) << findings[0].Text;
  EXPECT_NE(findings[0].Text.find("сократите вопрос"), std::string::npos) << findings[0].Text;
  EXPECT_EQ(findings[1].Line, 12);
  EXPECT_NE(findings[1].Text.find("сократите ответ"), std::string::npos) << findings[1].Text;
}

TEST(ConvertBank, CatalogueLineIsAddedOnceInFrontOfACtrlZ) {
  TScratchDir dir;
  std::vector<TFinding> findings;
  std::string error;
  ASSERT_TRUE(AddCatalogueEntry(dir.Path(), "Тест", "a.dat", false, &findings, &error)) << error;
  // The folder had no catalogue, so the call creates one, in Windows-1251.
  EXPECT_EQ(ReadFile(dir.Path() / "TESTINFO.DAT"), "\xD2\xE5\xF1\xF2\r\na.dat\r\n");

  WriteFile(dir.Path() / "TESTINFO.DAT", "T1\r\nb.dat\x1A junk");
  ASSERT_TRUE(AddCatalogueEntry(dir.Path(), "T2", "a.dat", false, &findings, &error));
  // The last line had no ending, so a CR LF is put in before the new entry; otherwise T2 would run
  // into b.dat. The entry goes in front of the Ctrl-Z because nothing after that is read.
  EXPECT_EQ(ReadFile(dir.Path() / "TESTINFO.DAT"), "T1\r\nb.dat\r\nT2\r\na.dat\r\n\x1A junk");
  EXPECT_TRUE(findings.empty());

  // The file name decides, not the title: a.dat is already listed, so T3 is not added. The call
  // still succeeds and leaves a finding.
  ASSERT_TRUE(AddCatalogueEntry(dir.Path(), "T3", "a.dat", false, &findings, &error));
  EXPECT_EQ(ReadFile(dir.Path() / "TESTINFO.DAT"), "T1\r\nb.dat\r\nT2\r\na.dat\r\n\x1A junk");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].Text.find("уже есть"), std::string::npos);

  // A UTF-8 catalogue stays UTF-8; a line feed alone ends no catalogue line.
  WriteFile(dir.Path() / "TESTINFO.DAT", "Тест\r\nb.dat\n");
  ASSERT_TRUE(AddCatalogueEntry(dir.Path(), "Ёж", "c.dat", false, &findings, &error));
  // The line feed after b.dat stays as part of that line, and a CR LF is added to end it. The new
  // title is written in UTF-8 because the catalogue already is, even with the argument false.
  EXPECT_EQ(ReadFile(dir.Path() / "TESTINFO.DAT"), "Тест\r\nb.dat\n\r\nЁж\r\nc.dat\r\n");
}

// A bank with every character the formats treat specially, exported and read back.
TEST(ConvertBank, RoundTripsThroughGiftAndMoodleXmlByteForByte) {
  const std::vector<TConvertedQuestion> questions = {
      Question("~ = # { } : \\ // [html] <b>&amp;</b> \"q\" 'a' %50% \\n",
               {"=1", "~2", "#3", "{4}"}),
      Question("::T:: $CATEGORY: x «ёлки» — №1", {"%100%a:b", "c\\", "%10%d", "-> e"}),
      Question("[plain] ####", {"TRUE", "F"}),
      Question("x  двойной  пробел", {"<p>", "&nbsp;"}),
      // A format marker at an answer's start is text here, not a format.
      Question("[markdown]**м**", {"[plain]a", "[html]<b>b</b>", "[x] c", "~"}),
  };
  std::vector<TFinding> findings;
  const TBankFile bank = MakeBankFile(questions, false, &findings);
  // A finding here would mean that the bank had already lost something, and the comparison after
  // the round trip would prove nothing.
  ASSERT_TRUE(findings.empty());
  for (const TExportFormat format : {TExportFormat::Gift, TExportFormat::MoodleXml}) {
    SCOPED_TRACE(format == TExportFormat::Gift ? "GIFT" : "Moodle XML");
    std::vector<TFinding> exportFindings;
    const TExport exported = ExportBank(bank.Bytes, format, "bank.dat", "Кат/1", &exportFindings);
    EXPECT_EQ(exported.Questions, questions.size());
    // Any finding counts as a failure, even a note, because nothing in these questions should need
    // to be left out or changed.
    for (const TFinding& finding : exportFindings) ADD_FAILURE() << finding.Text;
    TConversion conversion;
    ReadInput(format == TExportFormat::Gift ? TInputFormat::Gift : TInputFormat::MoodleXml,
              exported.Bytes, &conversion);
    for (const TFinding& finding : conversion.Findings()) ADD_FAILURE() << finding.Text;
    std::vector<TFinding> again;
    // Comparing the bytes of a bank made anew covers the texts, the order of the answers, with the
    // right one first, and the encoding all at once.
    EXPECT_EQ(MakeBankFile(conversion.Questions(), false, &again).Bytes, bank.Bytes);
  }
}

TEST(ConvertBank, ExportNamesWhatCannotGoOrComeBack) {
  const std::string bank =
      "one answer\r\n1\r\na\r\n\r\n"
      "\r\n2\r\na\r\nb\r\n\r\n"
      "empty answer\r\n2\r\na\r\n\r\n\r\n"
      " spaced \r\n2\r\na\tb\r\nc\r\n\r\n"
      "one empty of three\r\n3\r\na\r\n\r\nb\r\n\r\n"
      "empty right answer\r\n2\r\n\r\nb\r\n\r\n"
      "arrow\r\n2\r\na -> b\r\nc\r\n\r\n";
  for (const TExportFormat format : {TExportFormat::Gift, TExportFormat::MoodleXml}) {
    std::vector<TFinding> findings;
    const TExport exported = ExportBank(bank, format, "b.dat", "c", &findings);
    // Left out are the questions at 1, 5, 10 and 26: too few answers, no text, too few once the
    // empty one is dropped, and an empty right answer. The other three go out.
    EXPECT_EQ(exported.Questions, 3u);
    EXPECT_TRUE(HasFinding(findings, 1, "меньше двух ответов"));
    EXPECT_TRUE(HasFinding(findings, 5, "пустой текст вопроса"));
    EXPECT_TRUE(HasFinding(findings, 10, "кроме пустых, меньше двух ответов"));
    EXPECT_TRUE(HasFinding(findings, 13, "пустой ответ в выгрузку не вошёл"));
    // The question goes without its empty answer, named as a note at the answer's line.
    EXPECT_TRUE(HasFinding(findings, 23, "пустой ответ в выгрузку не вошёл"));
    EXPECT_NE(exported.Bytes.find("one empty of three"), std::string::npos);
    EXPECT_TRUE(HasFinding(findings, 28, "правильный ответ пустой"));
    // The arrow has a meaning of its own in GIFT answers, where it joins matching pairs, and none
    // in XML, so the finding must appear for the first format and be absent for the second.
    EXPECT_EQ(HasFinding(findings, 33, "«->»: Moodle прочтёт вопрос верно"),
              format == TExportFormat::Gift);
    EXPECT_TRUE(HasFinding(findings, 15, "пробелы в начале или в конце"));
    EXPECT_TRUE(HasFinding(findings, 17, "табуляция"));
  }
}

}  // namespace
