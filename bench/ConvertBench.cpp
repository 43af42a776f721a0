// SPDX-License-Identifier: GPL-3.0-or-later
// quizconvert reading 10,000 questions in each format it reads (the target: under
// 0.5 s), and the whole import of them: reading, the bank written and every question
// measured on the screen.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/quizconvert/Readers.h"
#include "tools/quizconvert/WriteBank.h"

namespace {

// Builds quiz texts in memory and times how long the converter takes to parse them. One generator
// writes the same questions and answers in whichever format is asked for, so the reading times of
// the four formats can be compared. Each benchmark makes its input before its timed loop, so
// generation is not counted. The last benchmark carries the parsed GIFT questions on through bank
// making and the layout check.
constexpr int kQuestions = 10000;

// A question of a school test: a dozen words and four short answers.
std::string QuestionText(int i) {
  return "Вопрос " + std::to_string(i) +
         ": какой город стоит на реке, что впадает в море, и "
         "сколько в нём жителей?";
}
// Both numbers go into the text, so no two answers in an input are alike: question 7, answer 2
// gives "ответ 7 вариант 2".
std::string AnswerText(int i, int a) {
  return "ответ " + std::to_string(i) + " вариант " + std::to_string(a);
}

// The second answer (a == 1) is the right one in Aiken, GIFT and XML; the table rows carry no mark
// for it.
std::string MakeInput(TInputFormat format) {
  std::string text;
  if (format == TInputFormat::MoodleXml)
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
  for (int i = 0; i < kQuestions; ++i) {
    switch (format) {
      case TInputFormat::Aiken:
        text += QuestionText(i) + "\n";
        for (int a = 0; a < 4; ++a)
          text += std::string(1, static_cast<char>('A' + a)) + ". " + AnswerText(i, a) + "\n";
        text += "ANSWER: B\n\n";
        break;
      case TInputFormat::Gift:
        text += "::Q" + std::to_string(i) + "::" + QuestionText(i) + " {\n";
        // In GIFT "=" opens the right answer and "~" a wrong one; the text after "#" is feedback,
        // which the reader must split off.
        for (int a = 0; a < 4; ++a)
          text += (a == 1 ? "\t=" : "\t~") + AnswerText(i, a) + " #отзыв\n";
        text += "}\n\n";
        break;
      case TInputFormat::MoodleXml:
        text +=
            "<question type=\"multichoice\"><name><text>Q</text></name>\n<questiontext "
            "format=\"html\"><text><![CDATA[<p>" +
            QuestionText(i) + "</p>]]></text></questiontext>\n";
        for (int a = 0; a < 4; ++a) {
          // The answers hold only letters, digits and spaces, so they need no XML escaping.
          text += std::string("<answer fraction=\"") + (a == 1 ? "100" : "0") +
                  "\" format=\"html\"><text>" + AnswerText(i, a) + "</text></answer>\n";
        }
        text += "</question>\n";
        break;
      case TInputFormat::Table:
        // The question is quoted, the answers are not: none holds a semicolon or a quote.
        text += "\"" + QuestionText(i) + "\"";
        for (int a = 0; a < 4; ++a) text += ";" + AnswerText(i, a);
        text += "\r\n";
        break;
    }
  }
  if (format == TInputFormat::MoodleXml) text += "</quiz>\n";
  return text;
}

void BM_Read(benchmark::State& state, TInputFormat format) {
  const std::string input = MakeInput(format);
  for (auto _ : state) {
    // Made anew on each pass, so no pass starts with the questions of the one before.
    TConversion conversion;
    ReadInput(format, input, &conversion);
    // A reader that drops or splits questions must not pass for a fast one.
    if (conversion.Questions().size() != kQuestions) state.SkipWithError("questions lost");
    benchmark::DoNotOptimize(conversion.Questions().data());
  }
  state.counters["questions"] = kQuestions;
}

void BM_ImportGift(benchmark::State& state) {
  const std::string input = MakeInput(TInputFormat::Gift);
  const TKitScreen screen = BankScreen("/nonexistent");
  for (auto _ : state) {
    TConversion conversion;
    ReadInput(TInputFormat::Gift, input, &conversion);
    // Shared by the two steps below, which both report into it.
    std::vector<TFinding> findings;
    const TBankFile bank = MakeBankFile(conversion.Questions(), false, &findings);
    CheckBankLayout(conversion.Questions(), bank, screen, &findings);
    benchmark::DoNotOptimize(bank.Bytes.data());
  }
}

BENCHMARK_CAPTURE(BM_Read, aiken, TInputFormat::Aiken)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, gift, TInputFormat::Gift)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, moodle_xml, TInputFormat::MoodleXml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, table, TInputFormat::Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGift)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
