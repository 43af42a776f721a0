// SPDX-License-Identifier: GPL-3.0-or-later
// A pupil's launcher finding the real class server with no address, beside the private
// avahi-daemon that with-private-avahi starts in a namespace of its own: the only class
// is joined at once and answers with its tests, in the launcher's own window too; of two
// classes the pupil is offered both.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QInputDialog>
#include <QListView>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "discovery/ClassDiscovery.h"
#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "launcher/ClassChoice.h"
#include "launcher/Form1.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/ScratchDir.h"
#include "tests/launcher/ModalBox.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A kit of one test, served by a class server announcing the class by this name.
class TAnnouncedServer {
 public:
  TAnnouncedServer(const fs::path& root, const QString& className)
      : process_(WriteKit(root / "kit"), root / "teacher", 0, {"--name", className}) {}
  const std::string& Address() const { return process_.Address; }
  const std::string& Code() const { return process_.Code; }

 private:
  static fs::path WriteKit(const fs::path& kit) {
    WriteFile(kit / "TESTINFO.DAT", "Физика\r\nphys.dat\r\n");
    WriteFile(kit / "phys.dat", "Вопрос\n2\nда\nнет\n");
    return kit;
  }
  TClassServerProcess process_;
};

// The launcher's choice once the search finds just these classes, searching again for a
// few seconds while the daemon takes announcements in and forgets the gone ones.
TClassChoice ChoiceOnceFound(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  TBrowseResult found;
  const auto deadline = std::chrono::steady_clock::now() + 8s;
  for (;;) {
    found = BrowseClasses(3s);
    std::vector<std::string> seen;
    for (const TFoundClass& each : found.Classes) seen.push_back(each.Name);
    std::sort(seen.begin(), seen.end());
    if (seen == names || std::chrono::steady_clock::now() >= deadline) break;
  }
  return ChooseClass(found);
}

class ClassFound : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QUIZKIT_PRIVATE_AVAHI") == nullptr) {
      GTEST_SKIP() << "needs the daemon of with-private-avahi";
    }
  }
  TScratchDir scratch_;
  fs::path pins_ = scratch_.Path() / "pupil" / "pins.txt";
};

TEST_F(ClassFound, TheOnlyClassIsJoinedWithoutAnAddressAndListsItsTests) {
  TAnnouncedServer server(scratch_.Path() / "one", "7Б");
  ASSERT_FALSE(server.Address().empty());

  const TClassChoice choice = ChoiceOnceFound({"7Б"});
  ASSERT_EQ(choice.Kind, TClassChoiceKind::JoinOnly) << choice.Message;
  // Only loopback exists in this namespace; the port is the server's own.
  const std::string port = server.Address().substr(server.Address().rfind(':'));
  EXPECT_TRUE(choice.Address == "127.0.0.1" + port || choice.Address == "[::1]" + port)
      << choice.Address << " for " << server.Address();

  // The server listens on 127.0.0.1 only; where avahi gave ::1 the pupil side takes the
  // same server by its IPv4 address.
  TClassClient pupil(choice.Address.starts_with("[") ? "127.0.0.1" + port : choice.Address, pins_);
  const TCall call = pupil.Post(kRouteTests, TestsRequestJson(server.Code()), 3000);
  ASSERT_EQ(call.Result, TCallResult::Ok) << call.Refusal.Message;
  TTestsReply reply;
  ASSERT_TRUE(ParseTestsReply(call.Body, &reply));
  ASSERT_EQ(reply.Tests.size(), 1u);
  EXPECT_EQ(reply.Tests[0].Title, "Физика");
}

TEST_F(ClassFound, OfTwoClassesThePupilIsOfferedBoth) {
  TAnnouncedServer first(scratch_.Path() / "first", "8В");
  TAnnouncedServer second(scratch_.Path() / "second", "9А");
  ASSERT_FALSE(first.Address().empty());
  ASSERT_FALSE(second.Address().empty());

  const TClassChoice choice = ChoiceOnceFound({"8В", "9А"});
  ASSERT_EQ(choice.Kind, TClassChoiceKind::PupilChooses) << choice.Message;
  ASSERT_EQ(choice.Labels.size(), 2u);
  EXPECT_TRUE(choice.Labels[0].starts_with("8В — ")) << choice.Labels[0];
  EXPECT_TRUE(choice.Labels[1].starts_with("9А — ")) << choice.Labels[1];
  for (size_t i = 0; i < 2; ++i) {
    const std::string& server = i == 0 ? first.Address() : second.Address();
    EXPECT_TRUE(choice.Addresses[i].ends_with(server.substr(server.rfind(':'))))
        << choice.Addresses[i] << " for " << server;
  }
}

TEST_F(ClassFound, TheLauncherOfAKitThatAsksForTheClassOnThisNetworkListsItsTests) {
  TAnnouncedServer server(scratch_.Path() / "one", "7Б");
  ASSERT_FALSE(server.Address().empty());
  ASSERT_EQ(ChoiceOnceFound({"7Б"}).Kind, TClassChoiceKind::JoinOnly) << "announced";

  const fs::path kit = scratch_.Path() / "pupil kit";
  WriteFile(kit / "CLASS.TXT", "сеть\n");
  // The pupil's certificate pins in the scratch directory.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = config != nullptr ? config : "";
  setenv("XDG_CONFIG_HOME", (scratch_.Path() / "pupil").c_str(), 1);
  unsetenv(kClassServerVariable);
  TLauncherSetup setup;
  setup.Directory = kit;
  std::vector<QString> boxes;
  setup.ErrorBox = [&boxes](const QString&, const QString& text) { boxes.push_back(text); };
  int asked = 0;
  WhenModal<QInputDialog>([&](QInputDialog& box) {
    ++asked;
    box.setTextValue(QString::fromStdString(server.Code()));
    box.accept();
  });
  TForm1 form(std::move(setup));
  form.FormCreate();
  // The search and the calls run while the window's loop does.
  QElapsedTimer waited;
  waited.start();
  while (form.ClassBusy() && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  EXPECT_FALSE(form.ClassBusy());
  if (savedConfig.empty()) {
    unsetenv("XDG_CONFIG_HOME");
  } else {
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  }
  EXPECT_EQ(asked, 1) << "the class code, and no choice among one class";
  for (const QString& box : boxes) ADD_FAILURE() << box.toStdString();
  ASSERT_EQ(form.List->model()->rowCount(), 1);
  EXPECT_EQ(form.List->model()->index(0, 0).data().toString(), "Физика");
}

}  // namespace
