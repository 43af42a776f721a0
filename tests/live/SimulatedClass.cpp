// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/live/SimulatedClass.h"

#include <algorithm>

namespace {

// Fewer than the 35 answers some tests give for one pupil, so questions must come up again within
// a run.
constexpr int kQuestions = 12;
constexpr auto kStep = std::chrono::milliseconds(60);

TServedTest MakeTest() {
  TServedTest test;
  test.Title = TSimulatedClass::kTest;
  TBank bank;
  for (int q = 0; q < kQuestions; ++q) {
    TQuestion& question = bank.emplace_back("Вопрос " + std::to_string(q + 1), 4);
    question.AddAnswer("да");
    for (int a = 1; a < 4; ++a) question.AddAnswer("нет " + std::to_string(a));
  }
  test.Bank = std::make_shared<const TBank>(std::move(bank));
  test.Encoding = TTextEncoding::Utf8;
  return test;
}

// Finds the right answer by its text, since its place on the screen is not assumed. A wrong answer
// is slot 0, or slot 1 when the right one is at 0.
int SlotOf(const TClassScreen& screen, bool right) {
  const auto at = std::find(screen.Answers.begin(), screen.Answers.end(), "да");
  const int rightSlot =
      at == screen.Answers.end() ? 0 : static_cast<int>(at - screen.Answers.begin());
  return right ? rightSlot : (rightSlot == 0 ? 1 : 0);
}

}  // namespace

TSimulatedClass::TSimulatedClass(const std::filesystem::path& journal, int pupils,
                                 std::vector<std::string> names) {
  TClassRoom::TOptions options;
  options.JournalDirectory = journal;
  options.Code = kCode;
  options.Secret = "simulated";
  options.Host = "teacher";
  // The room's steady clock moves only when this class moves it. The lambda holds this object's
  // address, so the object must stay where it is while the room lives.
  options.Clock.Steady = [this] { return steady_; };
  std::vector<TServedTest> tests;
  tests.push_back(MakeTest());
  room_ = std::make_unique<TClassRoom>(std::move(tests), std::move(options));
  for (int i = 0; i < pupils; ++i) {
    TPupil pupil;
    pupil.Name = i < static_cast<int>(names.size()) ? names[i] : "Ученик " + std::to_string(i + 1);
    pupils_.push_back(std::move(pupil));
    Rejoin(i);
  }
}

// The first call joins with an empty secret; later ones send back the secret the room gave. The
// seat is found by the pupil's name, so names must differ.
bool TSimulatedClass::Rejoin(int pupil) {
  TPupil& p = pupils_[pupil];
  steady_ += kStep;
  // Each pupil at a machine of its own, as in a class.
  const TOutcome<TJoinReply> joined =
      room_->Join({kCode, p.Name, "7Б", 0, p.Secret}, "pupil-" + std::to_string(pupil));
  if (!joined.Ok()) return false;
  p.Token = joined.Reply.Token;
  p.Secret = joined.Reply.Secret;
  p.Screen = joined.Reply.Screen;
  for (const TSeatView& seat : room_->Snapshot()) {
    if (seat.Pupil == p.Name) p.Seat = seat.Seat;
  }
  return true;
}

bool TSimulatedClass::Answer(int pupil, bool right) {
  TPupil& p = pupils_[pupil];
  steady_ += kStep;
  // The answer goes with the count of answers on the last screen received. After a refusal that
  // screen is kept, so the same question can be answered again.
  const TOutcome<TAnswerReply> answered =
      room_->Answer({p.Token, p.Screen.Answered, SlotOf(p.Screen, right)});
  if (!answered.Ok()) return false;
  p.Screen = answered.Reply.Screen;
  return true;
}

// Leaves the clock where it is, unlike joining and answering.
bool TSimulatedClass::SayAlive(int pupil) { return room_->Alive({pupils_[pupil].Token}).Ok(); }
