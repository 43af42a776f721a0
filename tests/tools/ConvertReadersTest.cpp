// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's readers: what each format gives, and every loss at its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CyrillicCodePage.h"
#include "platform/TextEncoding.h"
#include "tools/quizconvert/PlainText.h"
#include "tools/quizconvert/Readers.h"

namespace {

// Feeds small inputs in Aiken, GIFT, Moodle XML and table form to the converter's readers and
// compares what comes out with written-out questions and findings. A row goes through Expect,
// which runs ReadInput on a fresh TConversion, flattens the questions with Joined and compares
// both lists in order, so rows share no state. Tests that don't fit a row call ReadGift,
// DetectFormat, RecognisedFormat, DecodeInput or PlainText directly: for answer line numbers, the
// choice of format and encoding, and the cleaning of text.
struct TCase {
  const char* Name;
  TInputFormat Format;
  std::string Input;
  // Each question as "text | right | wrong | ...".
  std::vector<std::string> Questions;
  // Each finding as "line: words it holds".
  std::vector<std::string> Findings;
};

// Answers are joined in stored order, so comparing the strings also pins the rule that the right
// answer comes first. A question without answers gives its text alone, with no bar.
std::string Joined(const TConvertedQuestion& question) {
  std::string joined = question.Text;
  for (const std::string& answer : question.Answers) joined += " | " + answer;
  return joined;
}

// Questions must match in full, findings just by line number and a fragment of their text, so the
// wording around the fragment is free to change.
void Expect(const TCase& c) {
  SCOPED_TRACE(c.Name);
  TConversion conversion;
  // Comes before the read, so that the questions carry the name "in" that the loop below looks
  // for.
  conversion.BeginFile("in");
  ReadInput(c.Format, c.Input, &conversion);
  std::vector<std::string> questions;
  for (const TConvertedQuestion& question : conversion.Questions()) {
    questions.push_back(Joined(question));
    EXPECT_EQ(question.File, "in");
    // AnswerLines runs parallel to Answers, one line number per answer. The numbers themselves are
    // checked in GiftAnswerLines.
    EXPECT_EQ(question.AnswerLines.size(), question.Answers.size());
  }
  EXPECT_EQ(questions, c.Questions);
  // Must stop here on a mismatch: the loop below indexes the actual findings by the expected
  // count. The return leaves this row alone, and the caller's loop goes on to the next one.
  ASSERT_EQ(conversion.Findings().size(), c.Findings.size());
  for (size_t i = 0; i < c.Findings.size(); ++i) {
    const TFinding& finding = conversion.Findings()[i];
    const std::string expected = c.Findings[i];
    // The first ": " splits the row, so the words after it may hold more colons. "5: нет буквы"
    // gives line "5" and words "нет буквы"; a row must contain the separator.
    const size_t colon = expected.find(": ");
    EXPECT_EQ(std::to_string(finding.Line), expected.substr(0, colon)) << finding.Text;
    EXPECT_NE(finding.Text.find(expected.substr(colon + 2)), std::string::npos)
        << finding.Text << "\n  should hold: " << expected.substr(colon + 2);
  }
}

TEST(ConvertReaders, Aiken) {
  const TCase cases[] = {
      {"plain",
       TInputFormat::Aiken,
       "Столица?\nA. Рим\nB) Париж\nC. Лион\nANSWER: B\n",
       {"Столица? | Париж | Рим | Лион"},
       {}},
      {"CR LF, blank lines and a question on two lines",
       TInputFormat::Aiken,
       "\r\n\r\nПервая строка\r\nвторая строка\r\nA. да\r\nB. нет\r\nANSWER:A\r\n\r\nQ2\r\nA. "
       "x\r\nB. "
       "y\r\nANSWER: B",
       {"Первая строка вторая строка | да | нет", "Q2 | y | x"},
       {}},
      {"five answers",
       TInputFormat::Aiken,
       "Q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: E\n",
       {"Q | e | a | b | c"},
       {"1: не вошли «d»"}},
      {"no key, a wrong key, a key alone",
       TInputFormat::Aiken,
       "Q1\nA. a\nB. b\n\nQ2\nA. a\nB. b\nANSWER: C\nANSWER: A\n",
       {},
       {"1: нет строки ANSWER", "5: нет буквы одного из ответов (C)", "9: без вопроса"}},
      {"a question with no answers at the end",
       TInputFormat::Aiken,
       "Q1\nA. a\nB. b\nANSWER: A\nQ2\n",
       {"Q1 | a | b"},
       {"5: после вопроса нет ни ответов"}},
  };
  for (const TCase& c : cases) Expect(c);
}

// In the row of losses the first of several right answers wins and the others are dropped, not
// turned into wrong ones: {~%50%a ~%50%b ~c} keeps a and c and reports b. A block of nothing but
// "=" answers, as in Q6, is a short-answer question and gives no question at all. Q8 stays
// although its picture is lost, so a finding doesn't imply a dropped question.
TEST(ConvertReaders, Gift) {
  const TCase cases[] = {
      {"title, comments, category, feedback and weights of wrong answers dropped",
       TInputFormat::Gift,
       "// comment\n$CATEGORY: top/a\n\n::T1::Q1 {\n=right#good\n// inside\n~%-50%wrong#bad\n"
       "####general\n}\n",
       {"Q1 | right | wrong"},
       {}},
      {"every escape",
       TInputFormat::Gift,
       "A \\~ \\= \\# \\{ \\} \\: \\\\ \\n z {=\\=1 ~\\~2 ~3\\#x ~\\{4\\}}\n\n"
       "[plain]a\\nb\\\\n {=a\\:b ~c\\\\d ~\\\\}",
       {"A ~ = # { } : \\ z | =1 | ~2 | 3#x | {4}", "a b\\n | a:b | c\\d | \\"},
       {}},
      {"formats",
       TInputFormat::Gift,
       "[html]<p>a&amp;b&nbsp;&lt;c&gt; &#1071;&#x44F;</p> {=<b>x</b> ~y}\n\n"
       "[markdown]**жирный** и _наклонный_ [ссылка](http://x) `код` {=a ~b}\n\n"
       "[plain]<b>  как есть</b> {=a ~b}\n\n"
       "[moodle]a\nb {=a ~b}\n",
       {"a&b <c> Яя | x | y", "жирный и наклонный ссылка код | a | b", "<b>  как есть</b> | a | b",
        "a b | a | b"},
       {}},
      {"true and false, missing word",
       TInputFormat::Gift,
       "Q1 {T}\n\nQ2 {FALSE#no#yes}\n\nЗемля {=круглая ~плоская} как шар.\n",
       {"Q1 | Верно | Неверно", "Q2 | Неверно | Верно", "Земля _____ как шар. | круглая | плоская"},
       {}},
      {"losses, each at its line",
       TInputFormat::Gift,
       "Q1 {=a ~b ~c ~d ~e ~f}\n\nQ2 {~%50%a ~%50%b ~c}\n\nQ3 {=a =b ~c}\n\nQ4 {}\n\n"
       "Q5 {#3:1}\n\nQ6 {=a =b}\n\nQ7 {=a -> b =c -> d}\n\n[html]Q8 <img src=x> {=a ~b}\n\n"
       "Q9\n\nQ10 {=a ~b\n",
       {"Q1 | a | b | c | d", "Q2 | a | c", "Q3 | a | c", "Q8 | a | b"},
       {"1: не вошли «e», «f»", "3: правильным оставлен «a» (50%), не вошли «b» (50%)",
        "5: не вошли «b» (100%)", "7: «эссе", "9: «числовой ответ»", "11: «с кратким ответом»",
        "13: «на соответствие»", "15: картинки", "17: описание", "19: нет закрывающей скобки"}},
      {"answers on their own lines name their lines",
       TInputFormat::Gift,
       "\n\nQ {\n  ~a\n  ~b\n  ~c\n  ~d\n  =e\n  ~f\n}\n",
       {"Q | e | a | b | c"},
       {"3: не вошли «d», «f»"}},
  };
  for (const TCase& c : cases) Expect(c);
}

TEST(ConvertReaders, GiftAnswerLines) {
  TConversion conversion;
  ReadGift("// c\n\nQ {\n=a\n~b\n}\n", &conversion);
  // Guards the index 0 used below.
  ASSERT_EQ(conversion.Questions().size(), 1u);
  EXPECT_EQ(conversion.Questions()[0].Line, 3);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(conversion.Questions()[0].AnswerLines, (std::vector<int>{4, 5}));
}

// The answer with fraction 100 goes first wherever it stands in the file, and one with a negative
// fraction stays as an ordinary wrong answer. With two answers at 50, a becomes the right one, b
// is dropped and reported, and c at -100 remains wrong.
TEST(ConvertReaders, MoodleXml) {
  const TCase cases[] = {
      {"multichoice, truefalse, CDATA, entities, formats, penalties dropped",
       TInputFormat::MoodleXml,
       "<?xml version=\"1.0\"?>\n<quiz>\n"
       "<question type=\"category\"><category><text>$course$/a</text></category></question>\n"
       "<question type=\"multichoice\"><name><text>n</text></name>\n"
       "<questiontext "
       "format=\"html\"><text><![CDATA[<p>Q&nbsp;<b>1</b></p>]]></text></questiontext>\n"
       "<single>true</single>\n"
       "<answer fraction=\"0\"><text>b</text><feedback><text>no</text></feedback></answer>\n"
       "<answer fraction=\"100\"><text>a &amp; c</text></answer>\n"
       "<answer fraction=\"-33.3\"><text>d</text></answer>\n"
       "</question>\n"
       "<question type=\"truefalse\"><questiontext><text>Q2</text></questiontext>"
       "<answer fraction=\"0\"><text>true</text></answer>"
       "<answer fraction=\"100\"><text>false</text></answer></question>\n"
       "<question type=\"multichoice\"><questiontext format=\"plain_text\">"
       "<text>&lt;b&gt;  x</text></questiontext>"
       "<answer fraction=\"100\" format=\"plain_text\"><text>1</text></answer>"
       "<answer fraction=\"0\" format=\"markdown\"><text>**2**</text></answer></question>\n"
       "</quiz>\n",
       {"Q 1 | a & c | b | d", "Q2 | Неверно | Верно", "<b>  x | 1 | 2"},
       {}},
      {"losses",
       TInputFormat::MoodleXml,
       "<quiz>\n"
       "<question type=\"multichoice\"><questiontext><text>Q1</text></questiontext>\n"
       "<single>false</single>\n"
       "<answer fraction=\"50\"><text>a</text></answer>\n"
       "<answer fraction=\"50\"><text>b</text></answer>\n"
       "<answer fraction=\"-100\"><text>c</text></answer></question>\n"
       "<question type=\"matching\"><questiontext><text>Q2</text></questiontext></question>\n"
       "<question type=\"multichoice\"><questiontext><text>Q3</text>\n"
       "<file name=\"a.png\">AAAA</file></questiontext>\n"
       "<answer fraction=\"100\"><text>a</text></answer>"
       "<answer fraction=\"0\"><text>b</text></answer></question>\n"
       "<question type=\"newtype\"><questiontext><text>Q4</text></questiontext></question>\n"
       "</quiz>\n",
       {"Q1 | a | c", "Q3 | a | b"},
       {"2: правильным оставлен «a» (50%), не вошли «b» (50%)", "7: «на соответствие»",
        "9: картинки", "11: «newtype»"}},
      {"broken XML keeps what came before",
       TInputFormat::MoodleXml,
       "<quiz>\n<question type=\"multichoice\"><questiontext><text>Q1</text></questiontext>"
       "<answer fraction=\"100\"><text>a</text></answer>"
       "<answer fraction=\"0\"><text>b</text></answer></question>\n"
       "<question><oops></question>\n</quiz>\n",
       {"Q1 | a | b"},
       {"3: испорчен"}},
      {"not a quiz",
       TInputFormat::MoodleXml,
       "<?xml version=\"1.0\"?><html/>",
       {},
       {"1: нет элемента <quiz>"}},
  };
  for (const TCase& c : cases) Expect(c);
}

// The second column is the right answer and is not filled from the next one: "Q3,,z" is reported
// as lacking a right answer. Empty cells at the end of a row add no answers, and a row of nothing
// but separators passes silently, while ",y,z" is a question without text.
TEST(ConvertReaders, Table) {
  const TCase cases[] = {
      {"semicolons, quotes, padding, a header",
       TInputFormat::Table,
       "Вопрос;Ответ;Другие\r\nQ1;a;b;c;\r\n\"Q;2 \"\"в кавычках\"\"\nдальше\";a;b\r\n;;;\r\n",
       {"Q1 | a | b | c", "Q;2 \"в кавычках\" дальше | a | b"},
       {"1: заголовки"}},
      {"tabs",
       TInputFormat::Table,
       "Q1, a\ta, b\tc\nQ2\tx\ty\n",
       {"Q1, a | a, b | c", "Q2 | x | y"},
       {}},
      {"commas",
       TInputFormat::Table,
       "Q1,a,b,c,d,e\nQ2,x\nQ3,,z\nQ4\n,y,z\n",
       {"Q1 | a | b | c | d"},
       {"1: не вошли «e»", "2: нет ни одного неправильного", "3: нет правильного ответа",
        "4: в строке нет ответов", "5: вопрос без текста"}},
      {"a header by its shape: column names, or the answers' names one series",
       TInputFormat::Table,
       "question,optionA,optionB,optionC\nQ1,a,b,c\n",
       {"Q1 | a | b | c"},
       {"1: заголовки"}},
      {"a first row of short texts is no header without names of columns",
       TInputFormat::Table,
       "2+2;4;5;3\nСтолица;Париж;Лион\nA;B;C;D\n",
       {"2+2 | 4 | 5 | 3", "Столица | Париж | Лион", "A | B | C | D"},
       {}},
      {"a question mark makes a question, whatever its words",
       TInputFormat::Table,
       "Какой вопрос верный?;ответ;вопрос\n",
       {"Какой вопрос верный? | ответ | вопрос"},
       {}},
      {"a Windows-1251 table",
       TInputFormat::Table,
       "\xC2\xEE\xEF\xF0\xEE\xF1 1;\xE4\xE0;\xED\xE5\xF2\r\n",
       {"Вопрос 1 | да | нет"},
       {}},
  };
  for (const TCase& c : cases) Expect(c);
}

// A telling extension wins over the contents, in either case of letters: x.GIFT holding "whatever"
// is GIFT, and x.csv is a table even with braces in its first cell. A .txt name says nothing, so
// there the contents decide.
TEST(ConvertReaders, DetectsFormats) {
  // The UTF-16 row passes its length of 12 explicitly, because a string built from the bare
  // literal would end at the first zero byte.
  const struct {
    const char* Name;
    std::string Bytes;
    TInputFormat Format;
  } cases[] = {
      {"x.xml", "<a/>", TInputFormat::MoodleXml},
      {"x.txt", "\xEF\xBB\xBF<?xml version=\"1.0\"?><quiz/>", TInputFormat::MoodleXml},
      {"x.txt", "Q\nA. a\nB. b\nANSWER: A\n", TInputFormat::Aiken},
      {"x.txt", "Q {=a ~b}\n", TInputFormat::Gift},
      {"x.txt", "Q {T}\n", TInputFormat::Gift},
      {"x.GIFT", "whatever", TInputFormat::Gift},
      {"x.txt", "Q;a;b\n", TInputFormat::Table},
      {"x.csv", "Q {=a ~b};a;b\n", TInputFormat::Table},
      {"x", std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12), TInputFormat::MoodleXml},
  };
  // Several rows share the name x.txt, so the message prints the bytes as well.
  for (const auto& c : cases) {
    EXPECT_EQ(DetectFormat(c.Name, c.Bytes), c.Format) << c.Name << " " << c.Bytes;
  }
  // Nothing but the table, tried last, is left for these: no format tells itself.
  EXPECT_EQ(RecognisedFormat("x.txt", "Q;a;b\n"), std::nullopt);
  // The comma in this sentence could pass for a separator, so a plain .txt must stay unrecognised;
  // the .csv name alone settles the same bytes below.
  EXPECT_EQ(RecognisedFormat("x.txt", "Просто текст, с запятыми.\n"), std::nullopt);
  EXPECT_EQ(RecognisedFormat("x.csv", "Просто текст, с запятыми.\n"), TInputFormat::Table);
}

TEST(ConvertReaders, DecodesEveryEncodingATableIsSavedIn) {
  // The length is given because the text holds zero bytes: two bytes of mark and four characters
  // of two bytes make 10.
  const std::string utf16le("\xFF\xFE\x12\x04\x3E\x04;\0a\0", 10);
  const std::string utf16be("\xFE\xFF\x04\x12\x04\x3E\0;\0a", 10);
  EXPECT_EQ(DecodeInput(utf16le).Text, "Во;a");
  EXPECT_EQ(DecodeInput(utf16be).Text, "Во;a");
  EXPECT_EQ(DecodeInput("\xEF\xBB\xBF\xD0\x92").Text, "В");
  // A lone 0xC2 opens a two-byte UTF-8 letter that never comes, so the input is not valid UTF-8
  // and is read as Windows-1251, where the byte is В.
  EXPECT_EQ(DecodeInput("\xC2").Text, "В");
  EXPECT_STREQ(DecodeInput("\xC2").Encoding, "Windows-1251");
  // Short, repetitive rows in the code pages of old DOS and Linux machines.
  std::string rows;
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    rows += "Вопрос " + n + ": какой ответ верный?;ответ А" + n + ";ответ Б" + n + "\r\n";
  }
  for (const TCodePage page : {TCodePage::Cp866, TCodePage::Koi8r}) {
    std::string bytes;
    // Going through Windows-1251 makes each letter one byte, so the loop can recode letter by
    // letter.
    for (const char letter : EncodeCp1251(rows)) {
      const std::string utf8 = DecodeCp1251(std::string(1, letter));
      char found = letter;
      // Inverts DecodeCodePage by trying the upper half of the page until a byte decodes to the
      // same letter: В, 0xC2 here, becomes 0x82 in CP866 and 0xF7 in KOI8-R. ASCII skips the
      // search and keeps its value. The counter is an int because an unsigned char could not pass
      // 0xFF to end the loop.
      for (int b = 0x80; b <= 0xFF && static_cast<unsigned char>(letter) >= 0x80; ++b) {
        if (DecodeCodePage(std::string(1, static_cast<char>(b)), page) == utf8)
          found = static_cast<char>(b);
      }
      bytes.push_back(found);
    }
    const TInputText input = DecodeInput(bytes);
    EXPECT_EQ(input.Text, rows) << CodePageName(page);
    EXPECT_STREQ(input.Encoding, CodePageName(page));
    TConversion conversion;
    ReadInput(TInputFormat::Table, bytes, &conversion);
    EXPECT_EQ(conversion.Questions().size(), 10u) << CodePageName(page);
    ASSERT_FALSE(conversion.Findings().empty());
    // A guessed encoding is told as a note, ahead of other findings, and the note names the code
    // page.
    EXPECT_EQ(conversion.Findings()[0].Level, TLevel::Note);
    EXPECT_NE(conversion.Findings()[0].Text.find(CodePageName(page)), std::string::npos);
  }
}

// In plain text a line break and the blanks around it shrink to one space, while a tab becomes a
// space of its own, hence two spaces before c. In HTML a paragraph separates words but an inline
// tag such as sub does not, and an unclosed tag or unknown entity stays as written. Character
// numbers 0 and 0x110000 are no valid characters and give U+FFFD.
TEST(ConvertReaders, PlainText) {
  // Some literals are split in two because a hex escape takes every hex digit after it: "\x1Ab"
  // would be read as one escape.
  const struct {
    const char* Input;
    TTextFormat Format;
    const char* Expected;
    bool Media;
  } cases[] = {
      {"  a \n  b\t c  ", TTextFormat::Plain, "a b  c", false},
      {"a\x01\x1A"
       "b",
       TTextFormat::Plain, "ab", false},
      {"\xEF\xBB\xBF"
       "a\xEF\xBB\xBF"
       "b",
       TTextFormat::Plain, "ab", false},
      {"<p>a</p><p>b</p>", TTextFormat::Html, "a b", false},
      {"H<sub>2</sub>O", TTextFormat::Html, "H2O", false},
      {"a <b", TTextFormat::Html, "a <b", false},
      {"1 < 2 &unknown; &#0; &#x110000;", TTextFormat::Html,
       "1 < 2 &unknown; \xEF\xBF\xBD \xEF\xBF\xBD", false},
      {"<script>x</script>y<!-- c -->z", TTextFormat::Html, "yz", false},
      {"a<video src=v></video>b", TTextFormat::Html, "ab", true},
      {"![alt](p.png) 2*3*4 \\*", TTextFormat::Markdown, "2*3*4 *", true},
      {"# Заголовок\n- пункт\n> цитата", TTextFormat::Markdown, "Заголовок пункт цитата", false},
  };
  for (const auto& c : cases) {
    // Fresh for each input, so a picture found in one row can't count for the next.
    TTextLosses losses;
    EXPECT_EQ(PlainText(c.Input, c.Format, &losses), c.Expected) << c.Input;
    EXPECT_EQ(losses.Media, c.Media) << c.Input;
  }
}

}  // namespace
