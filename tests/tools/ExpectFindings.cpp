// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/tools/ExpectFindings.h"

#include <gtest/gtest.h>

// Compares a checker's findings with the expected ones by position, after WithoutNotes has taken
// the notes out in a copy that keeps the order.
std::vector<TFinding> WithoutNotes(const std::vector<TFinding>& findings) {
  std::vector<TFinding> kept;
  for (const TFinding& finding : findings) {
    if (finding.Level != TLevel::Note) kept.push_back(finding);
  }
  return kept;
}

void ExpectFindings(const std::string& row, const std::vector<TFinding>& findings,
                    const std::vector<TExpectedFinding>& expected) {
  const std::vector<TFinding> actual = WithoutNotes(findings);
  std::string listing;
  // Built from the unfiltered findings, so a failure shows the notes too; the numbers in the
  // messages below count without them.
  for (const TFinding& finding : findings) listing += "  " + FormatFinding(finding) + "\n";
  SCOPED_TRACE(row + ", findings:\n" + listing);
  // Ends the comparison on a mismatch, since the loop would index expected past its end.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].File, expected[i].File) << "finding " << i + 1;
    EXPECT_EQ(actual[i].Line, expected[i].Line) << "finding " << i + 1;
    EXPECT_EQ(actual[i].Level, expected[i].Level) << "finding " << i + 1;
    for (const std::string& word : expected[i].Words) {
      EXPECT_NE(actual[i].Text.find(word), std::string::npos)
          << "finding " << i + 1 << " lacks «" << word << "»";
    }
  }
}
