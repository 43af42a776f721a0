// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/ClassRoom.h"

// A class room of simulated pupils for the live view's tests and benchmark: one test
// of 12 questions whose right answer reads "да", every pupil joined, each answering
// right or wrong when told. The room's steady clock is the class's own: each answer
// moves it on a little, so no pupil answers too fast or goes quiet.
class TSimulatedClass {
 public:
  static constexpr char kCode[] = "4821";
  static constexpr char kTest[] = "Физика";

  // Pupils named "Ученик 1".., or by the names given, all of class "7Б".
  TSimulatedClass(const std::filesystem::path& journal, int pupils,
                  std::vector<std::string> names = {});

  TClassRoom& Room() { return *room_; }
  int Pupils() const { return static_cast<int>(pupils_.size()); }
  const std::string& Name(int pupil) const { return pupils_[pupil].Name; }
  int64_t Seat(int pupil) const { return pupils_[pupil].Seat; }
  bool Finished(int pupil) const { return pupils_[pupil].Screen.Finished; }
  // Answers on screen so far in the pupil's run.
  int Answered(int pupil) const { return pupils_[pupil].Screen.Answered; }

  // The pupil answers the question on screen; false when refused (the run is over).
  bool Answer(int pupil, bool right);
  // The pupil comes back after the teacher let them start again: a new run.
  bool Rejoin(int pupil);
  // The pupil's runner says it is alive; false when refused.
  bool SayAlive(int pupil);
  // Time passes in the class with no one heard.
  void Pass(std::chrono::milliseconds time) { steady_ += time; }

 private:
  struct TPupil {
    std::string Name;
    std::string Token;
    std::string Secret;  // the run's, as the pupil's machine keeps it
    int64_t Seat = 0;
    TClassScreen Screen;
  };

  std::chrono::steady_clock::time_point steady_ =
      std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::unique_ptr<TClassRoom> room_;
  std::vector<TPupil> pupils_;
};
