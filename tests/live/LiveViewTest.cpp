// SPDX-License-Identifier: GPL-3.0-or-later
// The live view's seats and messages.
#include <gtest/gtest.h>

#include "live/LiveView.h"

namespace {

using namespace std::chrono_literals;

// The last answer's time is left unset, which the tests below see as "last":0.
TSeatView Seat(int64_t id, const std::string& pupil, int right, int wrong, TSeatState state) {
  TSeatView seat;
  seat.Seat = id;
  seat.Pupil = pupil;
  seat.Class = "7Б";
  seat.Test = "Физика";
  seat.Right = right;
  seat.Wrong = wrong;
  // The question on show is the one after those answered, so 20 + 8 gives 29. A whole run would
  // give 36, and the cap keeps it at 35.
  seat.Question = std::min(right + wrong + 1, 35);
  seat.State = state;
  return seat;
}

TEST(SeatJson, GivesEveryFieldWithTextsEscaped) {
  TSeatView seat =
      Seat(7, "Вася <img src=x onerror=alert(1)> \"Пупкин\"", 20, 8, TSeatState::WaitingForNetwork);
  // The page gets this as whole milliseconds since the epoch, so the odd 123 shows that nothing is
  // rounded to seconds.
  seat.LastAnswer = std::chrono::system_clock::time_point{} + 1700000000123ms;
  seat.Restarts = 2;
  seat.Machine = "127.0.0.5";
  seat.MoveTo = "127.0.0.6";
  // The whole text is compared, so the order of the fields is fixed as well. The percent is 20 of
  // the 28 answered, 71.4 cut to 71, and the quotes in the name are escaped while its angle
  // brackets are not.
  EXPECT_EQ(SeatJson(seat),
            "{\"seat\":7,\"pupil\":\"Вася <img src=x onerror=alert(1)> \\\"Пупкин\\\"\","
            "\"class\":\"7Б\",\"test\":\"Физика\",\"question\":29,\"length\":35,\"right\":20,"
            "\"wrong\":8,\"restarts\":2,\"machine\":\"127.0.0.5\",\"move\":\"127.0.0.6\","
            "\"percent\":71,"
            "\"state\":\"waiting\",\"last\":1700000000123}");
}

// While a run goes on, waiting for the network included, the percent is of the answers given: 1
// right and 2 wrong make 33. Once it is over, however it ended, it is of all 35 questions: 18
// right and 1 wrong make 51, not 94. With no answers yet it is 0 and nothing is divided by zero.
TEST(SeatJson, NamesEveryStateAndGivesThePercentOfWhatWasAnsweredUntilTheRunEnds) {
  const struct {
    TSeatState State;
    int Right;
    int Wrong;
    const char* Expected;
  } cases[] = {
      {TSeatState::Answering, 0, 0, "\"percent\":0,\"state\":\"answering\",\"last\":0}"},
      {TSeatState::Answering, 1, 0, "\"percent\":100,\"state\":\"answering\",\"last\":0}"},
      {TSeatState::Answering, 1, 2, "\"percent\":33,\"state\":\"answering\",\"last\":0}"},
      {TSeatState::WaitingForNetwork, 1, 1, "\"percent\":50,\"state\":\"waiting\",\"last\":0}"},
      {TSeatState::Finished, 35, 0, "\"percent\":100,\"state\":\"finished\",\"last\":0}"},
      {TSeatState::Finished, 1, 34, "\"percent\":2,\"state\":\"finished\",\"last\":0}"},
      {TSeatState::Restarted, 30, 0, "\"percent\":85,\"state\":\"restarted\",\"last\":0}"},
      {TSeatState::Left, 18, 0, "\"percent\":51,\"state\":\"left\",\"last\":0}"},
      {TSeatState::Ended, 18, 1, "\"percent\":51,\"state\":\"ended\",\"last\":0}"},
  };
  for (const auto& c : cases) {
    const std::string json = SeatJson(Seat(1, "П", c.Right, c.Wrong, c.State));
    // Percent, state and time are the last three fields, so matching the end of the text is
    // enough.
    EXPECT_TRUE(json.ends_with(c.Expected)) << json;
  }
}

// Seats, records, session and tests are each changed in turn, and the pending changes are taken
// after each step, so that every message shows what that step alone caused.
TEST(LiveView, SendsEverythingOnceThenOnlyWhatChanged) {
  const auto now = std::chrono::system_clock::time_point{} + 5s;
  TLiveView view;
  view.SetSeats(
      {Seat(1, "А", 0, 0, TSeatState::Answering), Seat(2, "Б", 0, 0, TSeatState::Answering)});
  // Building the full message does not use up the pending changes: they are still there for the
  // pages already connected, as the next take shows.
  const std::string all = view.AllJson(now);
  EXPECT_TRUE(all.starts_with(
      "{\"type\":\"all\",\"now\":5000,\"accepting\":true,\"ended\":false,\"tests\":[],"
      "\"seats\":[{\"seat\":1,"))
      << all;
  EXPECT_NE(all.find("{\"seat\":2,"), std::string::npos);
  EXPECT_NE(all.find("\"summary\":{\"started\":0,"), std::string::npos);

  // Seats were new to the pushes too: a page that connected earlier learns of them.
  EXPECT_NE(view.TakeChangesJson(now), "");
  // Taking the changes empties them, and an empty string means there is nothing to send.
  EXPECT_EQ(view.TakeChangesJson(now), "") << "nothing changed";

  view.SetSeats(
      {Seat(1, "А", 0, 0, TSeatState::Answering), Seat(2, "Б", 1, 0, TSeatState::Answering)});
  // SetSeats was given both seats, but only the second differs from what was held before, so only
  // it is sent.
  std::string changes = view.TakeChangesJson(now);
  EXPECT_EQ(changes.find("{\"seat\":1,"), std::string::npos) << changes;
  EXPECT_NE(changes.find("{\"seat\":2,"), std::string::npos) << changes;
  EXPECT_EQ(changes.find("summary"), std::string::npos) << "no record was written";

  TJournalRecord record;
  record.Status = kStatusFinished;
  record.Percent = 90;
  // Runs are told apart by the file name given here, so a second record under the same name
  // replaces the first and does not count as another run.
  view.SetRecord("run-1.json", record);
  view.SetRecord("run-1.json", record);  // written again: still one run
  view.SetSession(false, false);
  changes = view.TakeChangesJson(now);
  EXPECT_NE(changes.find("\"accepting\":false"), std::string::npos) << changes;
  // The one run has 90 percent, which is a 5 and so falls in the first of the four counts.
  EXPECT_NE(
      changes.find("\"summary\":{\"started\":1,\"finished\":1,\"average\":90,\"grades\":[1,0,0,0]"),
      std::string::npos)
      << changes;
  EXPECT_EQ(view.Runs().size(), 1u);

  // The tests offered and whether their mistakes are released: sent when they change.
  view.SetTests({{0, "Физика \"7\"", false}, {2, "Химия", false}});
  changes = view.TakeChangesJson(now);
  // The numbers 0 and 2 leave a gap: a test is known by its own id and not by its place in the
  // list.
  EXPECT_NE(changes.find("\"tests\":[{\"id\":0,\"title\":\"Физика \\\"7\\\"\",\"released\":false},"
                         "{\"id\":2,\"title\":\"Химия\",\"released\":false}]"),
            std::string::npos)
      << changes;
  view.SetTests({{0, "Физика \"7\"", false}, {2, "Химия", false}});
  EXPECT_EQ(view.TakeChangesJson(now), "") << "the same tests";
  view.SetTests({{0, "Физика \"7\"", true}, {2, "Химия", false}});
  // One flag turned over is enough for the list to be sent again.
  EXPECT_NE(view.TakeChangesJson(now).find("\"released\":true"), std::string::npos);
}

}  // namespace

TEST(LiveView, TellsThePageWhenAnswersCannotBeSavedAndWhenTheyCanAgain) {
  const auto now = std::chrono::system_clock::time_point{} + 5s;
  TLiveView view;
  EXPECT_NE(view.AllJson(now).find("\"saving\":\"\""), std::string::npos);
  // Clears whatever a new view has pending, so the next message can be put down to the saving text
  // alone.
  view.TakeChangesJson(now);
  view.SetSession(true, false, "No space left on device");
  EXPECT_NE(view.TakeChangesJson(now).find("\"saving\":\"No space left on device\""),
            std::string::npos);
  EXPECT_EQ(view.TakeChangesJson(now), "") << "told once";
  // Leaving out the text means that saving works again, and the page has to be told this too, with
  // an empty string.
  view.SetSession(true, false);
  EXPECT_NE(view.TakeChangesJson(now).find("\"saving\":\"\""), std::string::npos);
}

TEST(LiveView, ASeatTakenAwayIsToldOnceAndLeavesEverything) {
  const auto now = std::chrono::system_clock::time_point{} + 5s;
  TLiveView view;
  view.SetSeats(
      {Seat(1, "А", 0, 0, TSeatState::Answering), Seat(2, "Б", 0, 0, TSeatState::Answering)});
  view.TakeChangesJson(now);
  // There is no separate call for removal: a seat that is absent from the new list is taken as
  // gone.
  view.SetSeats({Seat(1, "А", 0, 0, TSeatState::Answering)});
  const std::string changes = view.TakeChangesJson(now);
  EXPECT_NE(changes.find("\"removed\":[2]"), std::string::npos) << changes;
  EXPECT_EQ(view.TakeChangesJson(now), "") << "told once";
  const std::string all = view.AllJson(now);
  EXPECT_EQ(all.find("{\"seat\":2,"), std::string::npos) << all;
  // The full message lists the seats as they are now, so a page that starts from it has nothing to
  // take away.
  EXPECT_NE(all.find("\"removed\":[]"), std::string::npos) << all;
}
