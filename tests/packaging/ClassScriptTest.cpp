// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's menu entry for the class server: its script starts quizclass in the kit
// and opens the live page once the server names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/ScratchDir.h"
#include "tests/packaging/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the server: notes its kit, writes where its page is, ends with
// STUB_STATUS.
constexpr char kStubServer[] =
    "#!/bin/sh\n"
    "[ \"$1\" = --live-url-file ] || exit 9\n"
    "echo \"$3\" > \"$STUB_LOG.kit\"\n"
    "echo 'Сервер класса: тестов 1'\n"
    "[ -n \"$STUB_SILENT\" ] || echo 'http://127.0.0.1:47816/live' > \"$2\"\n"
    "sleep 1\n"
    "exit \"${STUB_STATUS:-0}\"\n";
// Stands in for the browser.
constexpr char kStubBrowser[] = "#!/bin/sh\necho \"$1\" > \"$STUB_LOG.url\"\n";

// Lays out an install in a scratch directory: the real script beside a stub server in Bin(), a
// stub browser in Tools(), and a home with a kit folder. Run starts the script, the stubs leave
// their notes in files beginning with Log(), and the tests read those notes through Logged.
// GoogleTest builds a new fixture for each test, so notes carry over between runs inside one test
// but not between tests.
class ClassScript : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Bin());
    fs::create_directories(Tools());
    // The script and the server stub must lie side by side: Bin() is not on the PATH that Run
    // passes, so the script can't find quizclass by name there.
    fs::copy_file(CLASS_SCRIPT, Bin() / "quizkit-class");
    WriteFile(Bin() / "quizclass", kStubServer);
    WriteFile(Tools() / "xdg-open", kStubBrowser);
    // The files written above are plain text until they get the execute bit.
    for (const fs::path& p : {Bin() / "quizkit-class", Bin() / "quizclass", Tools() / "xdg-open"}) {
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
    }
    // The default kit must exist beforehand, as the script refuses to start the server without a
    // kit folder.
    fs::create_directories(Home() / "quizkit");
  }

  // The space in the name makes a path left unquoted in the script fail here.
  fs::path Bin() const { return scratch_.Path() / "pre fix" / "bin"; }
  fs::path Tools() const { return scratch_.Path() / "tools"; }
  fs::path Home() const { return scratch_.Path() / "home"; }
  // A prefix for file names, not a file: the stubs append ".kit" and ".url" to it.
  fs::path Log() const { return scratch_.Path() / "stub"; }

  TRunResult Run(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    // Tools() comes first so that the stub xdg-open is found before a real one, and no browser
    // opens during the test.
    env.push_back("PATH=" + Tools().string() + ":/usr/bin:/bin");
    env.push_back("HOME=" + Home().string());
    env.push_back("STUB_LOG=" + Log().string());
    return RunProgram(Bin() / "quizkit-class", args, env, scratch_.Path());
  }
  std::string Logged(const char* what) const { return ReadFile(Log().string() + what); }

  TScratchDir scratch_;
};

TEST_F(ClassScript, StartsTheServerInTheKitAndOpensItsPage) {
  // The rows go from the weakest choice of kit to the strongest. In the last one QUIZKIT_DIR names
  // a missing folder, so the run succeeds only if the argument wins.
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<std::string> Env;
    std::string Kit;
  } cases[] = {
      {"the teacher's kit", {}, {}, (Home() / "quizkit").string()},
      {"QUIZKIT_DIR", {}, {"QUIZKIT_DIR=" + Home().string()}, Home().string()},
      {"the kit given", {Home().string()}, {"QUIZKIT_DIR=/nonexistent"}, Home().string()},
  };
  for (const auto& c : cases) {
    // The rows share one scratch directory. Without this, a run that opened no page would pass on
    // the address left by the row before.
    fs::remove(Log().string() + ".url");
    const TRunResult run = Run(c.Args, c.Env);
    EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Output;
    EXPECT_EQ(Logged(".kit"), c.Kit + "\n") << c.Name;
    EXPECT_EQ(Logged(".url"), "http://127.0.0.1:47816/live\n") << c.Name;
    EXPECT_NE(run.Output.find("Сервер класса"), std::string::npos) << "the server's words shown";
  }
}

TEST_F(ClassScript, SaysWhyWhenThereIsNoKitOrTheServerFails) {
  TRunResult run = Run({(scratch_.Path() / "no kit").string()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("нет папки набора тестов"), std::string::npos) << run.Output;
  // The stub server notes its kit before it does anything else of use, so a missing note means it
  // was not started.
  EXPECT_FALSE(fs::exists(Log().string() + ".kit")) << "no server started";

  // The stub writes no address and exits with 3. The script must put that 3 in its message, yet
  // end with its own status 1.
  run = Run({}, {"STUB_STATUS=3", "STUB_SILENT=1"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("сервер класса закончил работу с ошибкой (3)"), std::string::npos)
      << run.Output;
  EXPECT_FALSE(fs::exists(Log().string() + ".url")) << "no page to open";
}

}  // namespace
