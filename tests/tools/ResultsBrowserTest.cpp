// SPDX-License-Identifier: GPL-3.0-or-later
// The report's web page in a real browser: Debian's chromium, headless, reads the
// page from the disk with the network off; the table and the charts must be there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "kit/report/Report.h"
#include "tests/common/HeadlessChromium.h"
#include "tests/common/SkipOrFail.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/report/ResultsFixture.h"

namespace fs = std::filesystem;

namespace {

// The macro must expand to a string literal, since it initialises a char array.
constexpr char kChromium[] = QUIZKIT_CHROMIUM_PATH;

// Returns what the command writes to its standard output. The exit status is dropped and a pipe
// that can't be opened gives an empty string, so callers have to judge success by the output or by
// the files left behind.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // A read may fill just part of the buffer, so exactly n bytes are appended. Zero means the end
    // of the output or an error, and ends the loop.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Counts matches that don't overlap. The pattern is a regular expression, so a character such as a
// dot or a bracket would need escaping to be taken literally.
int Count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Takes a string and not a char because a Cyrillic letter such as "Ш" is two bytes in UTF-8, which
// the fill constructor of std::string can't repeat.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

// Builds a shell command, with the time limit keeping a hung browser from hanging the test. Error
// output is thrown away, so Shell gets just what the browser prints as its result. Each call in
// the test passes a profile directory of its own, so the two runs share no browser state.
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
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code. The tool is
  // expected to exit with 1 and still write the page, which is why the file is checked separately.
  ASSERT_EQ(WEXITSTATUS(std::system(report.c_str())), 1) << "broken records are in the journal";
  ASSERT_TRUE(fs::exists(page));

  const std::string url = "file://" + page.string();
  const std::string dom = Shell(Chromium(dir.Path() / "profile-dom", "--dump-dom '" + url + "'"));
  ASSERT_NE(dom.find("<table id=\"results\">"), std::string::npos) << dom.substr(0, 500);
  // The class table: a header and the six good records.
  const size_t tableEnd = dom.find("</table>");
  // The text is cut at the first closing tag so that rows further down the page can't add to the
  // count.
  EXPECT_EQ(Count(dom.substr(0, tableEnd), "<tr>"), 7);
  EXPECT_NE(dom.find("Иванов Пётр"), std::string::npos);
  // The grade chart: four bars, with as many runs as the table grades (5, 4, 4, 3, 2).
  EXPECT_EQ(Count(dom, "<rect class=\"grade\""), 4);
  // The four counts add up to 1 + 2 + 1 + 1 = 5, one less than the rows of the table: a record
  // without a grade must stay out of this chart.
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
  // The picture has the size of the window, so the window is made 2400 pixels tall to take in the
  // charts whose colours are counted below.
  Shell("cd '" + dir.Path().string() + "' && " +
        Chromium(dir.Path() / "profile-shot",
                 "--window-size=1000,2400 --screenshot='" + shot.string() + "' '" + url + "'"));
  const QImage image(QString::fromStdString(shot.string()));
  ASSERT_FALSE(image.isNull()) << "no screenshot";
  int fiveBar = 0;
  int rightBar = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // QImage::pixel returns alpha in the top byte. Without the mask an opaque 0xFF2E7D32 would
      // never equal 0x2e7d32.
      const QRgb p = image.pixel(x, y) & 0xFFFFFF;
      fiveBar += p == 0x2e7d32;
      rightBar += p == 0x43a047;
    }
  }
  // The match is exact, so blended edge pixels don't count. More than 100 are asked for, so a
  // solid 10 x 10 patch would still be too small.
  EXPECT_GT(fiveBar, 100) << "the grade chart is not drawn";
  EXPECT_GT(rightBar, 100) << "the question chart is not drawn";
}

// The question chart as a browser lays it out: no label, however long or wide its
// letters, runs into a bar, its own or another's, and none is cut off by the chart's edge.
TEST(ResultsPageInABrowser, QuestionLabelsNeverOverlapTheBars) {
  QUIZKIT_SKIP_OR_FAIL_WITHOUT(THeadlessChromium::Installed(), THeadlessChromium::kPath);
  // The numbers cover the ends of the scale: 1000 and 0 leave one part of the bar empty, while 999
  // and 1 leave it very thin.
  const struct {
    const char* Name;
    std::string Question;
    int Right;  // of 1000 asked
  } cases[] = {
      {"short", "Сколько будет 2 + 2?", 1000},
      {"long Russian",
       "Какой из перечисленных ниже химических элементов относится к щелочноземельным "
       "металлам и встречается в земной коре чаще остальных?",
       1},
      {"wide letters", Repeated("Ш", 60), 500},
      {"wide capitals in words", "ЩЁЖШЮЫ ЖЩШЮЫЁ ШЩЖЮЁЫ ЮЖЩШЫЁ ЫЮЖЩШЁ ЁЫЮЖЩШ ЖЖЖЖЖЖ ЩЩЩЩЩЩ", 999},
      {"no spaces", std::string(200, 'W'), 0},
  };
  std::vector<TQuestionStats> questions;
  for (const auto& c : cases) {
    TQuestionStats q;
    q.Test = "Химия";
    q.Question = c.Question;
    q.CorrectAnswer = "да";
    q.Asked = 1000;
    q.Right = c.Right;
    questions.push_back(q);
  }
  TScratchDir dir;
  const fs::path page = dir.Path() / "report.html";
  // The temporary stream is flushed and closed at the end of this statement, so the page is
  // complete on the disk before the browser opens it.
  std::ofstream(page) << FormatHtml({}, questions, {});

  THeadlessChromium browser(dir.Path() / "profile", 1000, 1200);
  ASSERT_TRUE(browser.Open("file://" + page.string())) << browser.Error();
  // Each label's box and every bar's box, in the page's own measure.
  const QJsonValue measured = browser.Evaluate(R"(
    (() => {
      const box = e => { const r = e.getBoundingClientRect();
                         return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; };
      const chart = document.getElementById('questions');
      return {
        chart: box(chart),
        labels: [...chart.querySelectorAll('text')].map(box),
        bars: [...chart.querySelectorAll('rect')].map(box),
      };
    })()
  )");
  // toObject would turn a failed evaluation into an empty object, so the type is checked first,
  // while the browser's error can still be shown.
  ASSERT_TRUE(measured.isObject()) << browser.Error();
  const QJsonObject boxes = measured.toObject();
  const QJsonArray labels = boxes["labels"].toArray();
  const QJsonArray bars = boxes["bars"].toArray();
  const QJsonObject chart = boxes["chart"].toObject();
  // The loop below uses a label's index to pick from cases, so the two counts must agree.
  ASSERT_EQ(labels.size(), static_cast<qsizetype>(std::size(cases)));
  ASSERT_EQ(bars.size(), 2 * labels.size());
  // The comparisons are strict, so boxes that merely touch don't overlap: a label ending at 300
  // may stand beside a bar starting at 300.
  const auto overlap = [](const QJsonObject& a, const QJsonObject& b) {
    return a["left"].toDouble() < b["right"].toDouble() &&
           b["left"].toDouble() < a["right"].toDouble() &&
           a["top"].toDouble() < b["bottom"].toDouble() &&
           b["top"].toDouble() < a["bottom"].toDouble();
  };
  for (qsizetype i = 0; i < labels.size(); ++i) {
    const QJsonObject label = labels[i].toObject();
    const char* name = cases[i].Name;
    // A label of zero width could pass the other checks without being visible.
    EXPECT_GT(label["right"].toDouble(), label["left"].toDouble()) << name << ": no label";
    EXPECT_LE(label["right"].toDouble(), chart["right"].toDouble()) << name << ": cut off";
    for (qsizetype k = 0; k < bars.size(); ++k) {
      const QJsonObject bar = bars[k].toObject();
      // A part with no width has nothing to run into, but if its position fell inside a label, the
      // overlap test would still report it.
      if (bar["right"].toDouble() <= bar["left"].toDouble()) continue;  // an empty part
      EXPECT_FALSE(overlap(label, bar)) << name << " overlaps bar " << k;
    }
  }
}

}  // namespace
