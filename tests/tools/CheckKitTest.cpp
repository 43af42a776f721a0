#include <gtest/gtest.h>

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

constexpr TLevel E = TLevel::Error;
constexpr TLevel W = TLevel::Warning;
constexpr char kCatalogue[] = "TESTINFO.DAT";

// "Тест" and "банк" in Windows-1251.
const std::string kTest = "\xD2\xE5\xF1\xF2";
const std::string kBankCp1251 = "\xE1\xE0\xED\xEA";
const std::string kGoodBank = "Q1\r\n2\r\nA\r\nB\r\n\r\nQ2\r\n1\r\nC\r\n\r\n";

struct TKitCase {
  const char* Name;
  std::function<void(const TKitFixture&)> Make;
  std::vector<TExpectedFinding> Findings;  // notes aside
};

// A kit with a good catalogue and bank unless the row changes them.
void GoodKit(const TKitFixture& kit) {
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
       {{kCatalogue, 2, E, {"«dir.dat» не читается"}}}},
      {"a bank named tests.dat",
       [](const TKitFixture& kit) {
         kit.WriteBank(kGoodBank);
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
         kit.Write("cp.bmp", MakeBmp24(40, 30, {1, 2, 3}));
       },
       {{"cp.bmp", 1, E, {"нет таблицы цветов", "32739"}}}},
      {"a picture larger than the runner takes",
       [](const TKitFixture& kit) {
         GoodKit(kit);
         kit.Write("backgrnd.bmp", MakeRleBmp8(8192, 8192, {1, 2, 3}));
       },
       {{"backgrnd.bmp", 1, E, {"больше 16 мегапикселей", "не запустится", "32735"}}}},
      {"an About picture with a side over 8192",
       [](const TKitFixture& kit) {
         GoodKit(kit);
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
         kit.Write("backgrnd.bmp", MakeSolidBmp8(640, 400, {9, 9, 9}));
       },
       {{"dp.bmp", 1, W, {"40×30 в точке (30, 375) выходит за фон 640×400"}},
        {"da.bmp", 1, W, {"40×30 в точке (30, 375) выходит за фон 640×400"}}}},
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
    TKitFixture kit;
    c.Make(kit);
    ExpectFindings(c.Name, CheckKit(kit.Dir()), c.Findings);
  }
}

TEST(CheckKit, BackgroundTooLowForTheButtons) {
  TKitFixture kit;
  GoodKit(kit);
  kit.Write("backgrnd.bmp", MakeSolidBmp8(700, 30, {9, 9, 9}));
  const std::vector<TFinding> findings = WithoutNotes(CheckKit(kit.Dir()));
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings[0].File, "backgrnd.bmp");
  EXPECT_NE(findings[0].Text.find("высота меньше 35"), std::string::npos) << findings[0].Text;
  // Every slot picture and mark falls outside it too.
  EXPECT_EQ(findings.size(), 1u + 8u + 6u);
}

TEST(CheckKit, GroupsByFileAndNotesEncodings) {
  TKitFixture kit;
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
  EXPECT_EQ(lines, expected);
}

TEST(CheckKit, DemoKitIsClean) {
  const std::vector<TFinding> findings = CheckKit(QUIZKIT_DEMO_DIR);
  ExpectFindings("demo", findings, {});
  EXPECT_EQ(findings.size(), 4u) << "a note for the catalogue and each of the three banks";
}

}  // namespace
