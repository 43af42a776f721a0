// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher in a kit that names a real class server on loopback: the class code
// asked once (again after a wrong one, saying so), the server's tests listed in place
// of the kit's catalogue, and a run joined for each pupil, whose name box starts empty
// every time while the class stays; nothing of a bank reaches the pupil's kit.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>

#include "kit/bank/TestRun.h"
#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "kit/class/FinishedRunFile.h"
#include "launcher/MistakesDialog.h"
#include "launcher/MistakesWatch.h"
#include "launcher/PupilDialog.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/launcher/Form1Fixture.h"
#include "tests/launcher/ModalBox.h"

namespace {

constexpr int kTimeoutMs = 5000;
constexpr char kCodeLabel[] = "Код класса (его называет учитель):";
// Words of the teacher's banks that must never reach the pupil's machine.
constexpr char kBankWord[] = "Вопрос учителя";
constexpr char kRightAnswer[] = "верный ответ";

// A variable of the environment taken away for the test and put back after it.
class TUnsetVariable {
 public:
  explicit TUnsetVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
    unsetenv(name);
  }
  ~TUnsetVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class ClassFormTest : public Form1Test {
 protected:
  void SetUp() override {
    WriteFile(teacherKit_ / "TESTINFO.DAT", "Физика\r\nphys.dat\r\nХимия\r\nchem.dat\r\n");
    for (const char* bank : {"phys.dat", "chem.dat"}) {
      WriteFile(teacherKit_ / bank,
                std::string(kBankWord) + " (" + bank + ")\n2\n" + kRightAnswer + "\nневерный\n\n");
    }
    fs::create_directories(teacherKit_ / "results");
    setenv("XDG_CONFIG_HOME", (others_.Path() / "pupil config").c_str(), 1);
    server_ = std::make_unique<TClassServerProcess>(teacherKit_, others_.Path() / "home");
    ASSERT_FALSE(server_->Address.empty()) << "the class server did not start";
    // The pupil's kit: a catalogue of its own, which the server's list replaces.
    Write("CLASS.TXT", server_->Address + "\r\n");
    Write("own.dat", "Свой вопрос\n1\nда\n\n");
  }

  void TearDown() override {
    Form1Test::TearDown();
    server_.reset();
    if (savedConfig_) {
      setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  // Opens the launcher, giving the class code when it is asked for. Only the class
  // runner is there: a run of the class must start it, not the kit's runner.
  TForm1& OpenWithCode(const std::string& code, fs::path classRunner = STUB_RUNNER) {
    WhenModal<QInputDialog>([code](QInputDialog& box) {
      box.setTextValue(QString::fromStdString(code));
      box.accept();
    });
    TForm1& form = Open("Свой тест\r\nown.dat\r\n", fs::path(), std::move(classRunner));
    EXPECT_TRUE(SettleClass(form));
    return form;
  }

  // The stub runners' class lines: server and token of each start.
  std::vector<std::pair<std::string, std::string>> ClassStarts() {
    std::istringstream log(Read("stub-class.txt"));
    std::vector<std::pair<std::string, std::string>> starts;
    for (std::string line; std::getline(log, line);) {
      const size_t tab = line.find('\t');
      starts.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return starts;
  }

  // The files the stub runners were given for a finished run's token, one per start.
  std::vector<fs::path> FinishedFiles() {
    std::istringstream log(Read("stub-finished.txt"));
    std::vector<fs::path> files;
    for (std::string line; std::getline(log, line);) files.emplace_back(line);
    return files;
  }

  // Joins the selected test for the pupil through the window, as the pupil does.
  void JoinAs(TForm1& form, const char* pupil) {
    WhenModal<TPupilDialog>([pupil](TPupilDialog& box) {
      box.NameEdit->insert(QString::fromUtf8(pupil));
      box.ClassEdit->setText(QStringLiteral("7Б"));
      QTest::keyClick(box.ClassEdit, Qt::Key_Return);
    });
    QTest::mouseClick(form.RunBtn, Qt::LeftButton);
    ASSERT_TRUE(SettleClass(form));
  }

  // Plays the runner on the run: answers count questions, wrong where wrong says so (by
  // the question's number from 0), then leaves it as the runner's exit does.
  void AnswerAndLeave(const std::string& token, int count, const std::function<bool(int)>& wrong) {
    TClassClient client(server_->Address, PinFilePath());
    TCall call = client.Post(kRouteScreen, TokenRequestJson({token}), kTimeoutMs);
    TClassScreen screen;
    ASSERT_TRUE(ParseScreen(call.Body, &screen)) << call.Refusal.Message;
    for (int n = 0; n < count; ++n) {
      const auto right = std::find(screen.Answers.begin(), screen.Answers.end(), kRightAnswer);
      ASSERT_NE(right, screen.Answers.end()) << screen.Question;
      const int slot = static_cast<int>(right - screen.Answers.begin());
      call = client.Post(kRouteAnswer,
                         AnswerRequestJson({token, screen.Answered, wrong(n) ? 1 - slot : slot}),
                         kTimeoutMs);
      TAnswerReply reply;
      ASSERT_TRUE(ParseAnswerReply(call.Body, &reply)) << call.Refusal.Message;
      screen = reply.Screen;
    }
    EXPECT_EQ(client.Post(kRouteLeave, TokenRequestJson({token}), kTimeoutMs).Result,
              TCallResult::Ok);
  }

  // The windows of mistakes the launcher has shown, once they stop coming (at most waitMs).
  std::vector<TMistakesDialog*> MistakesShown(TForm1& form, size_t expected, int waitMs) {
    // Waiting out the time is the point when fewer come.
    (void)QTest::qWaitFor(
        [&] {
          return static_cast<size_t>(form.findChildren<TMistakesDialog*>().size()) >= expected;
        },
        waitMs);
    QTest::qWait(static_cast<int>(kSettle.count()));
    const QList<TMistakesDialog*> shown = form.findChildren<TMistakesDialog*>();
    return std::vector<TMistakesDialog*>(shown.begin(), shown.end());
  }

  std::optional<std::string> savedConfig_ = [] {
    const char* value = std::getenv("XDG_CONFIG_HOME");
    return value ? std::optional<std::string>(value) : std::nullopt;
  }();
  TUnsetVariable server_variable_{kClassServerVariable};
  TUnsetVariable results_variable_{"QUIZKIT_RESULTS"};
  TScratchDir others_;  // the teacher's kit and home, and the pupil's settings
  fs::path teacherKit_ = others_.Path() / "kit";
  std::unique_ptr<TClassServerProcess> server_;
};

TEST_F(ClassFormTest, TheServersTestsAreListedOnceTheCodeIsRightAndAWrongCodeIsTold) {
  // Cancelled: an empty list, nothing of the kit's own catalogue, no box. The box's
  // buttons speak Russian.
  QStringList buttons;
  WhenModal<QInputDialog>([&](QInputDialog& box) {
    for (const QPushButton* button : box.findChildren<QPushButton*>()) buttons << button->text();
    box.reject();
  });
  TForm1& cancelled = Open("Свой тест\r\nown.dat\r\n");
  EXPECT_TRUE(SettleClass(cancelled));
  EXPECT_EQ(RowCount(cancelled), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(cancelled.ClassStateText(),
            QString::fromUtf8("Код класса не введён. Нажмите «Запуск», чтобы ввести его."));
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({QString::fromUtf8("ОК"), QString::fromUtf8("Отмена")}));

  // A wrong code is asked again, with the reason above the question; blanks around the
  // right one do not matter.
  std::string wrong = server_->Code;
  wrong[0] = wrong[0] == '1' ? '2' : '1';
  std::vector<QString> labels;
  WhenModal<QInputDialog>([&](QInputDialog& box) {
    labels.push_back(box.labelText());
    EXPECT_EQ(box.textValue(), "");
    box.setTextValue(QString::fromStdString(wrong));
    box.accept();
    WhenModal<QInputDialog>([&](QInputDialog& again) {
      labels.push_back(again.labelText());
      EXPECT_EQ(again.textValue(), "") << "the wrong code was offered again";
      again.setTextValue(QString::fromStdString(" " + server_->Code + " "));
      again.accept();
    });
  });
  TForm1& form = Open("Свой тест\r\nown.dat\r\n");
  EXPECT_TRUE(SettleClass(form));
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], QString::fromUtf8(kCodeLabel));
  EXPECT_EQ(labels[1], QString::fromUtf8(RefusalText(TRefusal::WrongCode)) + "\n" +
                           QString::fromUtf8(kCodeLabel));
  ASSERT_EQ(RowCount(form), 2);
  EXPECT_EQ(RowText(form, 0), "Физика");
  EXPECT_EQ(RowText(form, 1), "Химия");
  EXPECT_EQ(SelectedRow(form), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ClassFormTest, AServerNotUpYetIsToldBeforeAnyCodeAndTheRunButtonTriesAgain) {
  const int port = server_->Port;
  const std::string address = server_->Address;
  server_.reset();
  // No code is asked of a server that cannot be reached.
  TForm1& form = Show(Open("Свой тест\r\nown.dat\r\n"));
  EXPECT_TRUE(form.ClassBusy()) << "the server was asked before the window's loop ran";
  ASSERT_TRUE(SettleClass(form));
  EXPECT_EQ(RowCount(form), 0);
  const QString unreachable =
      QString::fromStdString("Нет связи с сервером класса " + address + ".");
  EXPECT_EQ(boxes_, (std::vector<TBox>{{"Ошибка", unreachable}}));
  EXPECT_EQ(form.ClassStateText(),
            unreachable + "\n" + QString::fromUtf8("Нажмите «Запуск», чтобы попробовать снова."));
  EXPECT_TRUE(form.ClassState->isVisible());

  // The teacher starts the server late; «Запуск» reaches it, asks the code, lists.
  server_ = std::make_unique<TClassServerProcess>(teacherKit_, others_.Path() / "home", port);
  ASSERT_FALSE(server_->Address.empty());
  int asked = 0;
  WhenModal<QInputDialog>([&](QInputDialog& box) {
    ++asked;
    box.setTextValue(QString::fromStdString(server_->Code));
    box.accept();
  });
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  ASSERT_TRUE(SettleClass(form));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(RowCount(form), 2);
  EXPECT_EQ(form.ClassStateText(), "");
  EXPECT_FALSE(form.ClassState->isVisible());
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Runs(0).empty());
}

TEST_F(ClassFormTest, ACancelledCodeIsAskedAgainByTheRunButton) {
  WhenModal<QInputDialog>([](QInputDialog& box) { box.reject(); });
  TForm1& form = Show(Open("Свой тест\r\nown.dat\r\n"));
  ASSERT_TRUE(SettleClass(form));
  EXPECT_EQ(RowCount(form), 0);
  WhenModal<QInputDialog>([&](QInputDialog& box) {
    box.setTextValue(QString::fromStdString(server_->Code));
    box.accept();
  });
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  ASSERT_TRUE(SettleClass(form));
  EXPECT_EQ(RowCount(form), 2);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(Runs(0).empty()) << "the run button ran a test while there was none";
}

TEST_F(ClassFormTest, EachRunAsksANewNameKeepsTheClassAndJoinsThatPupil) {
  TForm1& form = Show(OpenWithCode(server_->Code));
  ASSERT_EQ(RowCount(form), 2);
  SelectRow(form, 1);
  const struct {
    QString Name;
    QString Class;
  } pupils[] = {{"Иванов Пётр", "7Б"}, {"Сидорова Анна", "7Б"}};
  for (const auto& pupil : pupils) {
    WhenModal<TPupilDialog>([&](TPupilDialog& box) {
      EXPECT_EQ(box.TitleLabel->text(), QStringLiteral("Тест: «Химия»"));
      EXPECT_EQ(box.NameEdit->text(), "") << "the last pupil's name was offered";
      EXPECT_EQ(box.ClassEdit->text(), &pupil == &pupils[0] ? "" : "7Б");
      EXPECT_EQ(box.focusWidget(), box.NameEdit);
      box.NameEdit->insert(pupil.Name);
      // A run of the class needs the class: the teacher's list sorts by it.
      box.ClassEdit->clear();
      EXPECT_FALSE(box.OkButton->isEnabled()) << "a run without a class";
      box.ClassEdit->setText(pupil.Class);
      QTest::keyClick(box.ClassEdit, Qt::Key_Return);
    });
    QTest::mouseClick(form.RunBtn, Qt::LeftButton);
    ASSERT_TRUE(SettleClass(form));
  }
  // Each start got the server and a token of its own, and no tests.dat.
  const std::vector<std::string> runs = Runs(2);
  const std::string noTestsDat = dir_.string() + "\t-1";
  EXPECT_EQ(runs, (std::vector<std::string>{noTestsDat, noTestsDat}));
  EXPECT_TRUE(boxes_.empty());
  const auto starts = ClassStarts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(starts[0].second, starts[1].second);

  // Each token acts on its own pupil's run of the test chosen.
  TClassClient client(server_->Address, PinFilePath());
  for (const auto& [address, token] : starts) {
    EXPECT_EQ(address, server_->Address);
    const TCall call = client.Post(kRouteAnswer, AnswerRequestJson({token, 0, 0}), kTimeoutMs);
    EXPECT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
  }
  std::vector<std::string> recorded;
  const auto records = JournalRecordsOnce(teacherKit_ / "results",
                                          [](const auto& records) { return records.size() == 2; });
  for (const TJournalRecord& record : records) {
    EXPECT_EQ(record.Test, "Химия");
    EXPECT_EQ(record.Class, "7Б");
    recorded.push_back(record.Pupil);
  }
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, (std::vector<std::string>{"Иванов Пётр", "Сидорова Анна"}));

  // Nothing of the teacher's banks on the pupil's side.
  EXPECT_FALSE(fs::exists(dir_ / "tests.dat"));
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadFile(entry.path());
    EXPECT_EQ(bytes.find(kBankWord), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find(kRightAnswer), std::string::npos) << entry.path();
  }
}

TEST_F(ClassFormTest, TheClassBoxStartsWithTheClassTheServerNamesAndARunNeedsAClass) {
  // The teacher named the class: the first pupil's box offers it; a class typed by a
  // pupil is offered to the next instead.
  server_.reset();
  server_ = std::make_unique<TClassServerProcess>(teacherKit_, others_.Path() / "home", 0,
                                                  QStringList{"--name", "9А"});
  ASSERT_FALSE(server_->Address.empty());
  Write("CLASS.TXT", server_->Address + "\r\n");
  TForm1& form = Show(OpenWithCode(server_->Code));
  ASSERT_EQ(RowCount(form), 2);
  QStringList offered;
  for (const char* typed : {"9Б", ""}) {
    WhenModal<TPupilDialog>([&](TPupilDialog& box) {
      offered << box.ClassEdit->text();
      box.NameEdit->insert(QStringLiteral("Орлов Иван"));
      if (*typed) box.ClassEdit->setText(QString::fromUtf8(typed));
      QTest::keyClick(box.ClassEdit, Qt::Key_Return);
    });
    QTest::mouseClick(form.RunBtn, Qt::LeftButton);
    ASSERT_TRUE(SettleClass(form));
  }
  EXPECT_EQ(offered, QStringList({"9А", "9Б"}));
  EXPECT_EQ(Runs(2).size(), 2u);
}

// After the bell: the pupils' launchers show each finished run its own mistakes once the
// teacher releases them, as plain text, and nothing before, nor for a run not finished.
TEST_F(ClassFormTest, ReleasedMistakesAreShownForFinishedRunsOnlyAndAsText) {
  // A question whose text looks like markup, and one with a line break and a control
  // character in its answer, as a teacher's bank may hold.
  server_.reset();
  WriteFile(teacherKit_ / "phys.dat",
            "Что делает <b>жирный</b> &amp; <a href=\"x\">ссылка</a>?\n2\n" +
                std::string(kRightAnswer) + "\nневерный <i>курсив</i>\n\n");
  server_ = std::make_unique<TClassServerProcess>(teacherKit_, others_.Path() / "home");
  ASSERT_FALSE(server_->Address.empty());
  Write("CLASS.TXT", server_->Address + "\r\n");
  TForm1& form = Show(OpenWithCode(server_->Code));
  ASSERT_EQ(RowCount(form), 2);
  form.ClassMistakes()->LookEveryMs = 50;
  form.ClassMistakes()->AskEveryMs = 100;
  SelectRow(form, 0);
  for (const char* pupil : {"Иванов Пётр", "Сидорова Анна", "Орлов Иван"}) JoinAs(form, pupil);
  ASSERT_EQ(Runs(3).size(), 3u);
  const auto starts = ClassStarts();
  const std::vector<fs::path> files = FinishedFiles();
  ASSERT_EQ(starts.size(), 3u);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(std::set<fs::path>(files.begin(), files.end()).size(), 3u) << "a file each";

  // Иванов misses three questions, Сидорова none; Орлов stops after two. Their runners
  // leave a finished run's token; Орлов's is forged, as a pupil may.
  AnswerAndLeave(starts[0].second, kRunLength, [](int n) { return n % 10 == 0; });
  AnswerAndLeave(starts[1].second, kRunLength, [](int) { return false; });
  AnswerAndLeave(starts[2].second, 2, [](int) { return true; });
  for (size_t k = 0; k < 3; ++k) ASSERT_TRUE(WriteFinishedToken(files[k], starts[k].second));

  // Not released: nothing shown, nothing said.
  EXPECT_TRUE(MistakesShown(form, 1, 1000).empty());
  EXPECT_TRUE(boxes_.empty());

  server_->Type("ошибки 0", "(да/нет)");
  EXPECT_NE(server_->Type("да", "Сделано.").find("Сделано."), std::string::npos);
  const std::vector<TMistakesDialog*> shown = MistakesShown(form, 2, kTimeoutMs);
  ASSERT_EQ(shown.size(), 2u) << "one window each for the two finished runs";
  EXPECT_TRUE(boxes_.empty());
  std::vector<std::string> texts;
  for (TMistakesDialog* dialog : shown) {
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Мои ошибки"));
    EXPECT_EQ(dialog->HeadingLabel->textFormat(), Qt::PlainText);
    texts.push_back(dialog->HeadingLabel->text().toStdString() + "\n" +
                    dialog->MistakesView->toPlainText().toStdString());
  }
  std::sort(texts.begin(), texts.end());
  const std::string question = "Что делает <b>жирный</b> &amp; <a href=\"x\">ссылка</a>?";
  const std::string mistake = ". " + question + "\n   Ваш ответ: неверный <i>курсив</i>\n" +
                              "   Правильный ответ: " + kRightAnswer;
  // One question in the bank: missed three times, listed once.
  EXPECT_EQ(texts[0], "Тест «Физика»: ошибок 0.\nОшибок нет: все ответы верны.");
  EXPECT_EQ(texts[1], "Тест «Физика»: ошибок 1.\n1" + mistake);

  // Asked no more once shown: no window comes again.
  shown[0]->close();
  EXPECT_EQ(MistakesShown(form, 3, 1000).size(), 1u);
  const auto records = JournalRecordsOnce(teacherKit_ / "results", [](const auto& records) {
    return std::count_if(records.begin(), records.end(),
                         [](const TJournalRecord& r) { return r.MistakesShown == 1; }) == 2;
  });
  for (const TJournalRecord& record : records) {
    EXPECT_EQ(record.MistakesShown == 1, record.Pupil != "Орлов Иван") << record.Pupil;
  }
}

TEST_F(ClassFormTest, ARunWithoutTheClassRunnerSaysWhichProgramCouldNotStart) {
  TForm1& form = Show(OpenWithCode(server_->Code, fs::path()));
  ASSERT_EQ(RowCount(form), 2);
  WhenModal<TPupilDialog>([](TPupilDialog& box) {
    box.NameEdit->insert(QStringLiteral("Иванов Пётр"));
    box.ClassEdit->setText(QStringLiteral("7Б"));
    QTest::keyClick(box.ClassEdit, Qt::Key_Return);
  });
  QTest::mouseClick(form.RunBtn, Qt::LeftButton);
  ASSERT_TRUE(SettleClass(form));
  EXPECT_EQ(boxes_,
            (std::vector<TBox>{
                {"Ошибка", QStringLiteral("Не удалось запустить программу quizrun-class")}}));
  EXPECT_TRUE(Runs(0).empty());
}

}  // namespace
