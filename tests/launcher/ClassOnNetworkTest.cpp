// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher of a kit that asks for the class on this network, with the search played
// by the test: the only class joined at once, the pupil's choice among several, a clear
// box when none is found, and a kit that names an address never searching.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <vector>

#include "kit/class/ClassClient.h"
#include "launcher/ClassOnNetwork.h"
#include "launcher/Form1.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// The two classes share the loopback address and differ in port, so the address a search returns
// tells which one was joined: 47815 for the first, 47816 for the second.
const TFoundClass kSevenB{"7Б", "teacher.local", "127.0.0.1", 47815};
const TFoundClass kNineA{"9А", "room12.local", "127.0.0.1", 47816};

// Acts on each modal dialog that comes up while it lives, at most 3 s after the last.
class TDialogDriver {
 public:
  // A modal dialog blocks its caller but runs an event loop of its own, and the timer keeps firing
  // inside that loop. This is how the test gets to act on a dialog while the code under test still
  // waits for its answer.
  explicit TDialogDriver(std::function<void(QInputDialog*)> act) : act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      // Forgetting the last dialog once none is up lets a later one count as new, even if it is
      // allocated at the same address.
      if (dialog == nullptr) last_ = nullptr;
      if (dialog == nullptr || dialog == last_) {
        // Ticks with nothing new to act on add up: 300 of them at 10 ms make the 3 s, and the next
        // one stops the timer for good.
        if (++idle_ > 300) timer_.stop();
        return;
      }
      idle_ = 0;
      // Noted before acting, so that a tick arriving while the action runs does not act on the
      // same dialog twice. The pointer is only compared afterwards, never followed, since the
      // dialog may be gone by then.
      last_ = dialog;
      ++Met;
      act_(dialog);
    });
    timer_.start();
  }
  int Met = 0;

 private:
  std::function<void(QInputDialog*)> act_;
  QTimer timer_;
  QInputDialog* last_ = nullptr;
  int idle_ = 0;
};

// Finds the button by its role, so that the test can check the wording on it. A missing box or
// button gives a null string, which fails the comparison instead of crashing the test.
QString ButtonText(QInputDialog* dialog, QDialogButtonBox::ButtonRole role) {
  auto* box = dialog->findChild<QDialogButtonBox*>();
  if (box == nullptr) return {};
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == role) return button->text();
  }
  return {};
}

TEST(FindClassOnNetwork, JoinsTheOnlyClassAndLetsThePupilChooseAmongSeveral) {
  const struct {
    const char* Name;
    TBrowseResult Found;
    int Pick;  // the label the pupil picks; -1 cancels
    std::string Address;
    int Dialogs;
    bool Failure;
  } cases[] = {
      {"none found", {{}, "служба avahi-daemon не запущена"}, 0, "", 0, true},
      {"the only class, at once", {{kSevenB}, ""}, 0, "127.0.0.1:47815", 0, false},
      {"the second of two", {{kSevenB, kNineA}, ""}, 1, "127.0.0.1:47816", 1, false},
      {"the first of two", {{kSevenB, kNineA}, ""}, 0, "127.0.0.1:47815", 1, false},
      {"a cancel joins nothing and is no failure", {{kSevenB, kNineA}, ""}, -1, "", 1, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    QStringList items;
    QString label, ok, cancel, title;
    // A new driver for each row starts its count at zero. It is declared after the strings it
    // fills, so it is destroyed before them and no tick can write to a dead one.
    TDialogDriver driver([&](QInputDialog* dialog) {
      items = dialog->comboBoxItems();
      label = dialog->labelText();
      title = dialog->windowTitle();
      ok = ButtonText(dialog, QDialogButtonBox::AcceptRole);
      cancel = ButtonText(dialog, QDialogButtonBox::RejectRole);
      if (row.Pick < 0) {
        dialog->reject();
      } else {
        dialog->setTextValue(items.value(row.Pick));
        dialog->accept();
      }
    });
    int searches = 0;
    // Filled beforehand so that success and cancel must clear it: a function that left the string
    // alone would fail every row that expects no failure.
    QString failure = "stale";
    const std::string address = FindClassOnNetwork(
        nullptr,
        [&] {
          ++searches;
          return row.Found;
        },
        &failure);
    EXPECT_EQ(address, row.Address);
    // One search serves the whole call, the choice among several included.
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(driver.Met, row.Dialogs);
    EXPECT_EQ(!failure.isEmpty(), row.Failure) << failure.toStdString();
    if (row.Failure) {
      EXPECT_TRUE(failure.contains("avahi-daemon")) << failure.toStdString();
    }
    if (row.Dialogs > 0) {
      EXPECT_EQ(items, QStringList({"7Б — teacher.local", "9А — room12.local"}));
      EXPECT_EQ(title, "Компьютерные тесты");
      EXPECT_EQ(label, "В сети несколько классов. Выберите свой:");
      EXPECT_EQ(ok, "Выбрать");
      EXPECT_EQ(cancel, "Отмена");
    }
  }
}

// The launcher's window on a kit whose CLASS.TXT holds a line; the search counted.
class ClassOnNetworkForm : public ::testing::Test {
 protected:
  ClassOnNetworkForm() {
    // The value is copied before the variable is unset, as the pointer from getenv need not
    // outlive that. A variable that was set but empty is not put back.
    if (const char* old = std::getenv(kClassServerVariable)) saved_ = old;
    unsetenv(kClassServerVariable);
  }
  ~ClassOnNetworkForm() override {
    // The form goes first because its callbacks write to boxes_ and searches_. Those are declared
    // after form_, so without this reset they would be destroyed before it.
    form_.reset();
    if (!saved_.empty()) setenv(kClassServerVariable, saved_.c_str(), 1);
  }

  TForm1& Open(const std::string& classLine, TBrowseResult found) {
    WriteFile(scratch_.Path() / "CLASS.TXT", classLine + "\r\n");
    TLauncherSetup setup;
    setup.Directory = scratch_.Path();
    setup.ErrorBox = [this](const QString& caption, const QString& text) {
      boxes_.push_back(caption + ": " + text);
    };
    setup.ClassSearch = [this, found] {
      ++searches_;
      return found;
    };
    form_ = std::make_unique<TForm1>(std::move(setup));
    form_->FormCreate();
    // FormCreate may only schedule the search. The wait below runs the event loop, and there the
    // search, its boxes and any dialogs take place.
    EXPECT_EQ(searches_, 0) << "searched before the window's loop ran";
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form_->ClassBusy(); }, 10000));
    return *form_;
  }

  bool Settle() {
    return QTest::qWaitFor([this] { return !form_->ClassBusy(); }, 10000);
  }

  TScratchDir scratch_;
  std::string saved_;
  std::unique_ptr<TForm1> form_;
  std::vector<QString> boxes_;
  int searches_ = 0;
};

TEST_F(ClassOnNetworkForm, NoneFoundSaysSoAndTheRunButtonSearchesAgain) {
  // "сеть" as a teacher's editor may save it: in Windows-1251, capitalised.
  TForm1& form = Open("\xD1\xE5\xF2\xFC", {});
  EXPECT_EQ(searches_, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].startsWith("Ошибка: Класс в сети не найден.")) << boxes_[0].toStdString();
  EXPECT_EQ(form.List->model()->rowCount(), 0);
  EXPECT_TRUE(form.CatalogueOpened()) << "the window opens, to search again from";

  // The window repeats the box's text without its caption, the 8 characters of "Ошибка: ", and
  // adds the hint on a line of its own.
  EXPECT_EQ(form.ClassStateText(),
            boxes_[0].mid(QString("Ошибка: ").size()) + "\n" +
                QString::fromUtf8("Нажмите «Запуск», чтобы попробовать снова."));

  form.RunBtnClick();
  // Checked before Settle runs the event loop, while the new search is still pending.
  EXPECT_TRUE(form.ClassBusy());
  EXPECT_EQ(form.ClassStateText(), QString::fromUtf8("Поиск класса…"))
      << "the window does not say that it searches";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(searches_, 2);
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(ClassOnNetworkForm, AKitThatNamesAnAddressNeverSearches) {
  // The server is reached first: one that is not up is told, and no code is asked.
  TDialogDriver driver([](QInputDialog* dialog) { dialog->reject(); });
  // The search would find a class if it were run, so a count of zero shows that the address alone
  // decided.
  TForm1& form = Open("127.0.0.1:1", {{kSevenB}, ""});
  EXPECT_EQ(searches_, 0);
  EXPECT_EQ(driver.Met, 0) << "the class code asked of a server not reached";
  EXPECT_EQ(boxes_, std::vector<QString>{"Ошибка: Нет связи с сервером класса 127.0.0.1:1."});
  form.RunBtnClick();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(searches_, 0);
  EXPECT_EQ(boxes_.size(), 2u) << "the run button did not try again";
}

TEST_F(ClassOnNetworkForm, TheOnlyClassFoundIsAskedForItsCodeAtOnce) {
  QString codeLabel;
  TDialogDriver driver([&](QInputDialog* dialog) {
    codeLabel = dialog->labelText();
    dialog->reject();
  });
  // The class found is a real server on loopback, reached before its code is asked.
  TScratchDir teacher;
  WriteFile(teacher.Path() / "kit" / "TESTINFO.DAT", "Физика\r\nphys.dat\r\n");
  WriteFile(teacher.Path() / "kit" / "phys.dat", "Вопрос\n2\nда\nнет\n\n");
  TClassServerProcess server(teacher.Path() / "kit", teacher.Path() / "home");
  ASSERT_FALSE(server.Address.empty());
  // The launcher's settings for this pupil go under the scratch directory, not into the home of
  // whoever runs the test. It has to be set before Open creates the form.
  setenv("XDG_CONFIG_HOME", (teacher.Path() / "pupil").c_str(), 1);
  TFoundClass found = kSevenB;
  // The real server's port replaces the sample one; the loopback address stays, so the found class
  // leads to the running server.
  found.Port = static_cast<uint16_t>(server.Port);
  TForm1& form = Open("сеть", {{found}, ""});
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(searches_, 1);
  EXPECT_EQ(driver.Met, 1) << "no choice among one class, only its code";
  EXPECT_TRUE(codeLabel.startsWith("Код класса")) << codeLabel.toStdString();
  // Declining to give the code is no error: no box comes up, and the window's state text says what
  // to do next.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form.ClassStateText(),
            QString::fromUtf8("Код класса не введён. Нажмите «Запуск», чтобы ввести его."));
}

}  // namespace
