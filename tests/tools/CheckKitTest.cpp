// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/BmpBytes.h"
#include "tests/common/KitFixture.h"
#include "tests/tools/ExpectFindings.h"
#include "tools/quizcheck/CheckKit.h"

namespace fs = std::filesystem;

namespace {

// Checks CheckKit by building small kits on disk with known slips and comparing its findings with
// the expected file, line, level and pieces of the message. One table holds the kits with a single
// theme: a row's function changes a fresh fixture, which already has its pictures, and the loop
// below the table runs the check. The tests after it cover what a row cannot, such as many slips
// in one bank, the order of the report and a copy left by an ended process; the last one takes a
// ready demo kit. ExpectFindings passes over notes, so tests that care about notes look at them
// directly.
constexpr TLevel E = TLevel::Error;
constexpr TLevel W = TLevel::Warning;
constexpr char kCatalogue[] = "TESTINFO.DAT";

// "Тест" and "банк" in Windows-1251.
const std::string kTest = "\xD2\xE5\xF1\xF2";
const std::string kBankCp1251 = "\xE1\xE0\xED\xEA";
// A record is a question, its number of answers, the answers with the right one first, and a blank
// line. This bank has two questions and three answers in all, and the test of a background too low
// for the buttons counts on those three.
const std::string kGoodBank = "Q1\r\n2\r\nA\r\nB\r\n\r\nQ2\r\n1\r\nC\r\n\r\n";

// Text as Notepad's "Unicode" saves it: UTF-16 LE with its byte-order mark, or without.
std::string Utf16Le(const std::u16string& text, bool mark) {
  // The mark U+FEFF comes out low byte first, as FF FE. Without it the checker has just the
  // pattern of the bytes to go by.
  std::string bytes = mark ? "\xFF\xFE" : "";
  for (const char16_t c : text) {
    // Low byte first: the letter U+0412 becomes 12 04, and the digit 1, U+0031, becomes 31 00.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// "Вопрос " in Windows-1251, repeated to n characters or more.
std::string LongCp1251(size_t n) {
  // A copy is 7 bytes, six letters and a space, so asking for 60 gives nine copies and 63 bytes.
  // Whole copies keep every word intact for line wrapping.
  std::string text;
  while (text.size() < n) text += "\xC2\xEE\xEF\xF0\xEE\xF1 ";
  return text;
}

// Words of wide letters (ШШШШ): more lines to a question than any face's ordinary words.
std::string WideCp1251(size_t n) {
  // A copy is 5 bytes, so asking for 250 gives exactly 50 copies. That overfills the screen but
  // stays within the 253-byte limit of a bank line, which would otherwise bring a finding of its
  // own.
  std::string text;
  while (text.size() < n) text += "\xD8\xD8\xD8\xD8 ";
  return text;
}

// One row of the table: Make brings a fresh kit into the state under test, and Findings must
// account for every error and warning the check then gives. An empty list therefore means that
// nothing worse than a note may appear.
struct TKitCase {
  const char* Name;
  std::function<void(const TKitFixture&)> Make;
  std::vector<TExpectedFinding> Findings;  // notes aside
};

// A kit with a good catalogue and bank unless the row changes them.
void GoodKit(const TKitFixture& kit) {
  // Rows call this first and then write under the same names again, so that their version replaces
  // the good one. Called last, it would undo the row's slip.
  kit.Write(kCatalogue, kTest + "\r\nbank.dat\r\n");
  kit.Write("bank.dat", kGoodBank);
}

TEST(CheckKit, FindsWhatTheProgramsWouldMakeOfBrokenKits) {
  const TKitCase cases[] = {
      {"a good kit", GoodKit, {}},

      // The catalogue.
      {"no catalogue",
       [](const TKitFixture&) {},
       {{kCatalogue, 1, E, {"не найден", "«Не удалось открыть файл TESTINFO.DAT»"}}}},
      {"the catalogue in lower case",
       [](const TKitFixture& kit) {
         kit.Write("testinfo.dat", "A\r\nbank.dat\r\n");
         kit.Write("bank.dat", kGoodBank);
       },
       {{"testinfo.dat", 1, W, {"«testinfo.dat»", "«TESTINFO.DAT»", "целевой машине"}}}},
      {"the catalogue is a folder",
       [](const TKitFixture& kit) { fs::create_directory(kit.Dir() / kCatalogue); },
       {{kCatalogue, 1, E, {"не открывается (это папка)", "Не удалось открыть"}}}},
      {"LF line ends",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write(kCatalogue, "A\nbank.dat\nB\nbank.dat\n");
       },
       {{kCatalogue, 1, E, {"только переводом строки (LF)", "одну строку", "CR LF"}}}},
      {"one line ending in LF alone",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write(kCatalogue, "A\r\nbank.dat\nB\r\nbank.dat\r\n");
       },
       {{kCatalogue, 2, E, {"(LF) без возврата каретки"}},
        {kCatalogue, 2, E, {"файл банка «bank.dat?B» не найден", "«A»"}},
        {kCatalogue, 3, E, {"у теста «bank.dat» нет строки с именем файла банка"}}}},
      {"a title without a bank",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write(kCatalogue, "A\r\nbank.dat\r\n\r\n  B  \r\n");
       },
       {{kCatalogue, 4, E, {"у теста «B» нет строки с именем файла банка"}}}},
      {"an empty catalogue",
       [](const TKitFixture& kit) { kit.Write(kCatalogue, " \r\n\t\r\n"); },
       {{kCatalogue, 1, E, {"нет ни одного теста"}}}},
      {"a missing bank",
       [](const TKitFixture& kit) { kit.Write(kCatalogue, "A\r\nnone.dat\r\n"); },
       {{kCatalogue, 2, E, {"файл банка «none.dat» не найден", "тест «A» не запустится"}}}},
      {"a bank found only in another case and with a backslash",
       [](const TKitFixture& kit) {
         fs::create_directory(kit.Dir() / "sub");
         kit.Write("sub/bank.dat", "Q\r\n2\r\nA\r\nA\r\n\r\n");
         // Two differences at once: the backslash has to work as a folder separator and the case
         // has to be ignored before sub/bank.dat is found. The second finding shows that the bank
         // is then really checked, under the name it has on disk.
         kit.Write(kCatalogue, "A\r\nSUB\\Bank.DAT\r\n");
       },
       {{kCatalogue, 2, W, {"«SUB\\Bank.DAT» найден только как «sub/bank.dat»", "целевой"}},
        {"sub/bank.dat", 4, W, {"совпадает с верным ответом"}}}},
      {"a bank that is a folder",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         fs::create_directory(kit.Dir() / "dir.dat");
         kit.Write(kCatalogue, "A\r\ndir.dat\r\n");
       },
       {{kCatalogue, 2, E, {"«dir.dat» не читается", "папка"}}}},
      {"a bank that is a named pipe, a device or a socket",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         ::mkfifo((kit.Dir() / "pipe.dat").c_str(), 0600);
         // Type has to be looked at before reading: opening a pipe that has no writer would block,
         // and /dev/zero never comes to an end, so a plain read would hang the test. The link also
         // shows that the target's type is what counts.
         fs::create_symlink("/dev/zero", kit.Dir() / "zero.dat");
         kit.Write(kCatalogue, "A\r\npipe.dat\r\nB\r\nzero.dat\r\n");
       },
       {{kCatalogue, 2, E, {"«pipe.dat» не читается", "не обычный файл"}},
        {kCatalogue, 4, E, {"«zero.dat» не читается", "не обычный файл"}}}},
      {"a bank named tests.dat",
       [](const TKitFixture& kit) {
         kit.WriteBank(kGoodBank);
         // The capital letter does not get the name past the rule for tests.dat, and the error
         // stands alone, with no extra warning about case.
         kit.Write(kCatalogue, "A\r\nTests.dat\r\n");
       },
       {{kCatalogue, 2, E, {"«tests.dat»", "удаляет этот файл"}}}},
      {"the same title twice, one bank checked once",
       [](const TKitFixture& kit) {
         kit.Write("bank.dat", "Q\r\n2\r\nA\r\n\r\n\r\n");
         kit.Write(kCatalogue, "A\r\nbank.dat\r\nA\r\n./bank.dat\r\n");
       },
       {{kCatalogue, 3, W, {"название «A» уже есть в строке 1"}},
        {"bank.dat", 4, W, {"пустая строка ответа"}}}},
      {"text after a Ctrl-Z",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         // The literal is split after \x1A because a hex escape takes in every hex digit that
         // follows, and the B of the next title is one.
         kit.Write(kCatalogue,
                   "A\r\nbank.dat\r\n\x1A"
                   "B\r\nbank.dat\r\n");
       },
       {{kCatalogue, 3, E, {"Ctrl-Z", "не будет прочитано"}}}},
      {"a line over 259 characters",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write(kCatalogue, std::string(300, 'T') + "\r\nbank.dat\r\n");
       },
       {{kCatalogue, 1, W, {"длиннее 259 знаков", "отбросит остаток"}}}},
      {"a Windows-1251 catalogue names a Cyrillic bank",
       [](const TKitFixture& kit) {
         // The name on disk is UTF-8 while the catalogue holds it in Windows-1251 bytes, so the
         // two match only once the catalogue's text has been decoded.
         kit.Write("банк.dat", kGoodBank);
         kit.Write(kCatalogue, kTest + "\r\n" + kBankCp1251 + ".dat\r\n");
       },
       {}},
      {"a UTF-8 catalogue with a byte-order mark names a Cyrillic bank",
       [](const TKitFixture& kit) {
         kit.Write("банк.dat", "Где?\r\n1\r\nЗдесь\r\n\r\nГде?\r\n1\r\nЗдесь\r\n\r\n");
         kit.Write(kCatalogue, "\xEF\xBB\xBFТест\r\nбанк.dat\r\n");
       },
       {{"банк.dat", 5, W, {"вопрос «Где?» с теми же ответами уже есть в строке 1"}}}},

      {"a bank saved as UTF-16 with its mark",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("bank.dat", Utf16Le(u"Вопрос\r\n1\r\nДа\r\n\r\n", true));
       },
       {{"bank.dat", 1, E, {"UTF-16 LE", "сохраните его заново", "Windows-1251 или UTF-8"}}}},
      {"a bank saved as UTF-16 without a mark",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("bank.dat", Utf16Le(u"Где Москва?\r\n2\r\nЗдесь\r\nТам\r\n\r\n", false));
       },
       {{"bank.dat", 1, E, {"UTF-16 LE"}}}},
      {"a catalogue saved as UTF-32",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         // The length is given because the text contains zero bytes, and a plain C string would
         // end at the first. The 16 bytes are four units: the mark, T, CR and LF. The mark begins
         // with FF FE, which is also the whole mark of UTF-16 LE, so the longer one has to be
         // recognised first.
         kit.Write(kCatalogue, std::string("\xFF\xFE\0\0T\0\0\0\r\0\0\0\n\0\0\0", 16));
       },
       {{kCatalogue, 1, E, {"UTF-32 LE", "сохраните"}}}},
      {"a UTF-8 bank with one stray Windows-1251 byte",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("bank.dat",
                   "Где Москва?\r\n2\r\nЗдесь\r\nТам\r\n\r\nКуда?\r\n1\r\nВ \xEC"
                   "оре\r\n\r\n");
       },
       {{"bank.dat",
         8,
         E,
         {"файл в UTF-8, но байт 4 этой строки (0xEC)", "«Где» станет «Р“РґРµ»"}}}},
      {"a count larger than the answers written",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("bank.dat",
                   "Q1\r\n4\r\nA\r\nB\r\nC\r\n\r\nQ2\r\n1\r\nD\r\n\r\nQ3\r\n1\r\nE\r\n\r\n");
       },
       {{"bank.dat", 2, E, {"объявлено 4 ответа, а написано 3", "«Q2» за ответы", "со сдвигом"}}}},
      {"a count with a leading zero puts the reading out of step",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("bank.dat",
                   "Q1\r\n010\r\nA\r\nB\r\n\r\nQ2\r\n1\r\nC\r\n\r\nQ3\r\n2\r\nD\r\nE\r\n\r\n");
       },
       {{"bank.dat",
         2,
         E,
         {"(«010») читается как восьмеричное", "8 ответов", "на строке 13 загрузка остановится"}}}},
      {"a title without its file name",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write(kCatalogue, "A\r\nB\r\nbank.dat\r\nC\r\nbank.dat\r\n");
       },
       {{kCatalogue, 1, E, {"после названия «A» нет имени файла", "перепутаны", "«bank.dat»"}}}},
      {"a bank name with a line feed and a control character",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("a\x01b.dat", "Q\r\n1\r\n\r\n\r\n");
         kit.Write(kCatalogue, "A\r\na\x01b.dat\r\n");
       },
       {{"a\x01b.dat", 3, W, {"пустая строка ответа"}}}},

      // The screen.
      {"a Windows-1251 question of several lines too many and an answer of two",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("bank.dat", WideCp1251(250) + "\r\n2\r\n" + LongCp1251(60) + "\r\nB\r\n\r\n");
       },
       {{"bank.dat", 1, W, {"вопрос займёт на экране", "помещается 4", "не будут видны"}},
        {"bank.dat", 3, W, {"займёт на экране 2 строки", "поднимается выше своего места"}}}},

      // The pictures.
      {"a missing slot picture",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Remove("ap.bmp");
       },
       {{"ap.bmp", 1, E, {"не найдена", "не запустится", "32735"}}}},
      {"a missing About picture",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Remove("about.bmp");
       },
       {{"about.bmp", 1, E, {"«О программе» не откроется", "32735"}}}},
      {"a picture that is no BMP",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("mr.bmp", "GIF89a");
       },
       {{"mr.bmp", 1, E, {"не загрузится (не BMP", "32735"}}}},
      {"a picture without a colour table",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         // A 24-bit BMP stores colours in the pixels and has no palette, so it is a readable
         // picture that still fails, with a different code from a file that cannot be loaded.
         kit.Write("cp.bmp", MakeBmp24(40, 30, {1, 2, 3}));
       },
       {{"cp.bmp", 1, E, {"нет таблицы цветов", "32739"}}}},
      {"a picture larger than the runner takes",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         // Both sides are exactly 8192, which the limit on a side still allows, so the error comes
         // from the area of some 67 million points.
         kit.Write("backgrnd.bmp", MakeRleBmp8(8192, 8192, {1, 2, 3}));
       },
       {{"backgrnd.bmp", 1, E, {"больше 16 мегапикселей", "не запустится", "32735"}}}},
      {"an About picture with a side over 8192",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         // One point over the limit on a side, with only 81,930 points in all, so the area cannot
         // be the reason.
         kit.Write("about.bmp", MakeRleBmp8(8193, 10, {1, 2, 3}));
       },
       {{"about.bmp", 1, E, {"сторона картинки больше 8192 точек", "32735"}}}},
      {"a picture in upper case",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         fs::rename(kit.Dir() / "ca.bmp", kit.Dir() / "CA.BMP");
       },
       {{"CA.BMP", 1, W, {"«CA.BMP»", "«ca.bmp»", "целевой машине"}}}},
      {"a narrow background",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("backgrnd.bmp", MakeSolidBmp8(600, 480, {9, 9, 9}));
       },
       {{"backgrnd.bmp", 1, W, {"600×480", "ширина меньше 636", "кнопки"}}}},
      {"a background too low for the last slot",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         // The lowest pictures start at y = 375 and are 30 high, so they end at 405, five below
         // the edge of a background 400 high. The passive and the active picture share the place,
         // hence two findings.
         kit.Write("backgrnd.bmp", MakeSolidBmp8(640, 400, {9, 9, 9}));
       },
       {{"dp.bmp", 1, W, {"40×30 в точке (30, 375) выходит за фон 640×400"}},
        {"da.bmp", 1, W, {"40×30 в точке (30, 375) выходит за фон 640×400"}}}},
      {"a background larger than a screen",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("backgrnd.bmp", MakeSolidBmp8(2000, 1100, {9, 9, 9}));
       },
       {{"backgrnd.bmp", 1, W, {"2000×1100 больше экрана 1920×1080", "уменьшите"}}}},
      {"a picture over 16 megapixels",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         // This is 16.4 million points with both sides well under 8192, and it earns a warning,
         // not the error of the 8192×8192 background. At four bytes a point it comes to 65.6
         // million bytes, which agrees with the 65 МБ in the message.
         kit.Write("about.bmp", MakeSolidBmp8(4100, 4000, {9, 9, 9}));
       },
       {{"about.bmp", 1, W, {"4100×4000 больше 16 мегапикселей", "65 МБ", "гигабайты"}}}},
      {"an active picture of another size",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("ba.bmp", MakeSolidBmp8(50, 30, {9, 9, 9}));
       },
       {{"ba.bmp", 1, W, {"50×30", "bp.bmp 40×30"}}}},
      {"a mask of another size",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("mw_.bmp", MakeSolidBmp8(10, 20, {0, 0, 0}));
       },
       {{"mw_.bmp", 1, W, {"маски 10×20", "mw.bmp 20×20"}}}},
  };
  for (const TKitCase& c : cases) {
    // A new fixture for each row keeps one row's removed or replaced files from reaching the next.
    TKitFixture kit;
    c.Make(kit);
    ExpectFindings(c.Name, CheckKit(kit.Dir()), c.Findings);
  }
}

// The slips of a teacher's first bank, all in one kit: one check names each of them at
// its own line, the cause first, and nothing that only follows from one of them.
TEST(CheckKit, EverySlipOfABankInOneRun) {
  // size() counts bytes, and a Cyrillic letter takes two in UTF-8. The finished question has 159
  // characters but 292 bytes, so it is over the limit only if the limit is measured in bytes.
  std::string longQuestion = "Какой";
  while (longQuestion.size() <= 260) longQuestion += " очень";
  longQuestion += " длинный вопрос?";
  TKitFixture kit;
  kit.Write(kCatalogue, "Первый тест\nbank.dat\n");  // line feeds alone
  kit.Write("bank.dat",
            "Сколько дней в високосном году?\n4\n366\n365\n364\n367\n"  // no blank line
            "Какая планета ближе всех к Солнцу?\n3\nМеркурий\nВенера\nМарс\n\n"
            "Сколько ног у паука?\n4\n8\n6\n10\n4\n12\n\n"  // five under 4
                + longQuestion +
                "\n2\nДа\nНет\n\n"                         // line 21, too long
                "Сколько будет 6 · 7?\n4\n42\n36\n48\n\n"  // three under 4
                "Сколько будет 9 · 9?\n2\n81\n72\n\n");
  const std::vector<TFinding> findings = CheckKit(kit.Dir());
  ExpectFindings(
      "five slips", findings,
      {{kCatalogue, 1, E, {"только переводом строки (LF)"}},
       {"bank.dat", 6, E, {"нет пустой строки после ответов", "«Какая планета", "на строке 9"}},
       {"bank.dat",
        14,
        E,
        {"объявлено 4 ответа, а написано 5", "не больше 4 ответов", "удалите 1 неверный ответ",
         "строк 16–19"}},
       {"bank.dat", 21, E, {"длиннее 253 байт", "не больше 253 байт"}},
       {"bank.dat", 27, E, {"объявлено 4 ответа, а написано 3", "напишите число ответов 3"}}});
  // What the runner itself will get.
  const auto note = std::find_if(findings.begin(), findings.end(), [](const TFinding& f) {
    return f.Text.find("остановит загрузку") != std::string::npos;
  });
  // The search may come back empty, and the next line reads through the iterator, so the test has
  // to stop here in that case.
  ASSERT_NE(note, findings.end());
  EXPECT_NE(note->Text.find("на строке 9, и в тест попадёт 1 вопрос"), std::string::npos)
      << note->Text;
  for (const TFinding& finding : findings) {
    // These bytes are U+FFFD, the replacement character. It would show up if a quoted text were
    // cut in the middle of a two-byte letter.
    EXPECT_EQ(finding.Text.find("\xEF\xBF\xBD"), std::string::npos) << finding.Text;
  }
}

TEST(CheckKit, BackgroundTooLowForTheButtons) {
  TKitFixture kit;
  GoodKit(kit);
  // The width of 700 is above the required 636, so the height of 30 against 35 is the only fault
  // of the picture itself.
  kit.Write("backgrnd.bmp", MakeSolidBmp8(700, 30, {9, 9, 9}));
  std::vector<TFinding> findings = WithoutNotes(CheckKit(kit.Dir()));
  // Every answer falls off the window.
  const auto answers = std::count_if(findings.begin(), findings.end(), [](const TFinding& f) {
    return f.File == "bank.dat" && f.Text.find("за нижний край окна") != std::string::npos;
  });
  EXPECT_EQ(answers, 3);
  // The bank's findings go first, so that the front of the list and the final count concern
  // pictures alone.
  std::erase_if(findings, [](const TFinding& f) { return f.File == "bank.dat"; });
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings[0].File, "backgrnd.bmp");
  EXPECT_NE(findings[0].Text.find("высота меньше 35"), std::string::npos) << findings[0].Text;
  // Every slot picture and mark falls outside it too.
  EXPECT_EQ(findings.size(), 1u + 8u + 6u);
}

TEST(CheckKit, GroupsByFileAndNotesEncodings) {
  TKitFixture kit;
  // The catalogue names b.dat before a.dat, so the expected report shows that banks follow the
  // catalogue's order, not the alphabet, and that pictures come after them. Plain ASCII, as here
  // and in b.dat, is reported as Windows-1251.
  kit.Write(kCatalogue, "A\r\nb.dat\r\nB\r\na.dat\r\n");
  kit.Write("a.dat", "\xD0\xBE?\n1\nA\n\n");  // Windows-1251 "Рѕ?" that is valid UTF-8
  kit.Write("b.dat", "Q\n1\n\n\n");
  kit.Remove("about.bmp");
  std::vector<std::string> lines;
  for (const TFinding& finding : CheckKit(kit.Dir())) lines.push_back(FormatFinding(finding));
  const std::vector<std::string> expected = {
      "TESTINFO.DAT:1: примечание: тестов: 2; кодировка: Windows-1251",
      "b.dat:1: примечание: вопросов: 1; кодировка: Windows-1251",
      "b.dat:1: примечание: вопросов меньше 35: в одном прогоне теста вопросы будут повторяться",
      "b.dat:3: предупреждение: пустая строка ответа: на экране будет пустой вариант ответа",
      "a.dat:1: примечание: вопросов: 1; кодировка: UTF-8",
      "a.dat:1: примечание: вопросов меньше 35: в одном прогоне теста вопросы будут повторяться",
      "about.bmp:1: ошибка: картинка не найдена — окно «О программе» не откроется, программа "
      "тестирования сообщит о сбое 32735 и закроется",
  };
  // Whole lines are compared, notes included, so a change of wording, order or number of findings
  // fails here.
  EXPECT_EQ(lines, expected);
}

TEST(CheckKit, StaleCopyOfAnInterruptedRunIsReported) {
  TKitFixture kit;
  GoodKit(kit);
  // A launcher that has ended left its copy an hour ago.
  const pid_t ended = ::fork();
  // The child leaves through _exit so that it does not run the test program's exit handlers or
  // flush its copied buffers. The wait that follows reaps it, since an unreaped child would still
  // hold its process number.
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string name = ".tests.dat." + std::to_string(ended) + ".0.tmp";
  kit.Write(name, kGoodBank);
  // The file was written just now, so its time has to be moved back to make it look left over.
  fs::last_write_time(kit.Dir() / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ExpectFindings("stale copy", CheckKit(kit.Dir()), {{name, 1, W, {"временная копия"}}});
}

TEST(CheckKit, DemoKitIsClean) {
  const std::vector<TFinding> findings = CheckKit(QUIZKIT_DEMO_DIR);
  ExpectFindings("demo", findings, {});
  // The size is checked because ExpectFindings passes over notes. One note for each bank also
  // means that none of them has fewer than 35 questions, which would add a second.
  EXPECT_EQ(findings.size(), 4u) << "a note for the catalogue and each of the three banks";
}

}  // namespace
