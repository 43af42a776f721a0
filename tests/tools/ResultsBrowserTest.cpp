// SPDX-License-Identifier: GPL-3.0-or-later
// The report's web page in a real browser: Debian's chromium, headless, reads the
// page from the disk with the network off; the table and the charts must be there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/common/SkipOrFail.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/report/ResultsFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr char kChromium[] = QUIZKIT_CHROMIUM_PATH;

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

int Count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

std::string Chromium(const fs::path& profile, const std::string& what) {
  return std::string("timeout 60 ") + kChromium +
         " --no-sandbox --headless --disable-gpu --no-first-run --disable-background-networking"
         " --disable-component-update --disable-sync --user-data-dir='" +
         profile.string() + "' " + what + " 2>/dev/null";
}

TEST(ResultsPageInABrowser, ShowsTheTableAndTheCharts) {
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(fs::exists(kChromium), kChromium);
  TScratchDir dir;
  WriteFixedJournal(dir.Path() / "results");
  const fs::path page = dir.Path() / "report.html";
  const std::string report = std::string("'") + QUIZRESULTS_PATH + "' --html '" + page.string() +
                             "' '" + (dir.Path() / "results").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(WEXITSTATUS(std::system(report.c_str())), 1) << "broken records are in the journal";
  ASSERT_TRUE(fs::exists(page));

  const std::string url = "file://" + page.string();
  const std::string dom = Shell(Chromium(dir.Path() / "profile-dom", "--dump-dom '" + url + "'"));
  ASSERT_NE(dom.find("<table id=\"results\">"), std::string::npos) << dom.substr(0, 500);
  // The class table: a header and the six good records.
  const size_t tableEnd = dom.find("</table>");
  EXPECT_EQ(Count(dom.substr(0, tableEnd), "<tr>"), 7);
  EXPECT_NE(dom.find("Иванов Пётр"), std::string::npos);
  // The grade chart: four bars, with as many runs as the table grades (5, 4, 4, 3, 2).
  EXPECT_EQ(Count(dom, "<rect class=\"grade\""), 4);
  EXPECT_NE(dom.find("data-grade=\"5\" data-count=\"1\""), std::string::npos);
  EXPECT_NE(dom.find("data-grade=\"4\" data-count=\"2\""), std::string::npos);
  EXPECT_NE(dom.find("data-grade=\"3\" data-count=\"1\""), std::string::npos);
  EXPECT_NE(dom.find("data-grade=\"2\" data-count=\"1\""), std::string::npos);
  // The question chart: a right and a wrong part for each of the six questions.
  EXPECT_EQ(Count(dom, "<rect class=\"right\""), 6);
  EXPECT_EQ(Count(dom, "<rect class=\"wrong\""), 6);
  EXPECT_NE(dom.find("мимо — "), std::string::npos) << "the wrong answers chosen";

  // The screenshot shows the bars in their colours.
  const fs::path shot = dir.Path() / "shot.png";
  Shell("cd '" + dir.Path().string() + "' && " +
        Chromium(dir.Path() / "profile-shot",
                 "--window-size=1000,2400 --screenshot='" + shot.string() + "' '" + url + "'"));
  const QImage image(QString::fromStdString(shot.string()));
  ASSERT_FALSE(image.isNull()) << "no screenshot";
  int fiveBar = 0;
  int rightBar = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y) & 0xFFFFFF;
      fiveBar += p == 0x2e7d32;
      rightBar += p == 0x43a047;
    }
  }
  EXPECT_GT(fiveBar, 100) << "the grade chart is not drawn";
  EXPECT_GT(rightBar, 100) << "the question chart is not drawn";
}

}  // namespace
