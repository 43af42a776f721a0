// SPDX-License-Identifier: GPL-3.0-or-later
// A whole lesson against the real class server: 45 minutes of a class of thirty, played
// faster (ten times by default; QUIZKIT_SOAK_SPEED sets it, 1 is a lesson's real time),
// through a network between the pupils and the server that fails now and then, with
// the server killed once and stopped once during the lesson and the teacher letting
// pupils start again from the live page. Afterwards the journal holds exactly what the
// pupils were shown, the server ended each of its lives with no more memory, files or
// sockets than it had once the class was at work, and once the class has gone it holds
// no sockets but those it listens on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/journal/RecordFormat.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/Sanitizers.h"
#include "tests/common/ScratchDir.h"
#include "tests/journal/ScratchJournal.h"
#include "tests/server/LiveTeacher.h"
#include "tests/server/SoakPupil.h"
#include "tests/server/TcpRelay.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kPupils = 30;
constexpr double kLessonMinutes = 45;
constexpr double kDefaultSpeed = 10;
constexpr char kSpeedVariable[] = "QUIZKIT_SOAK_SPEED";
constexpr int kQuestions = 40;
const char* const kTests[] = {"Физика", "Химия"};
// What a server may gain over a life once the class is at work: the lesson's records it
// keeps for the live page's reports grow with every answer (about half a kilobyte each,
// no leak), and the allocator keeps some of what it freed. Under AddressSanitizer the
// memory also holds the freed blocks it keeps back, so it is only printed there.
constexpr long kRssToleranceKb = 8 * 1024;
constexpr int kFilesTolerance = 2;
// Sockets come and go with the pupils' connections: each pupil holds one at most, but
// one may be opened while its old one is not yet seen closed.
constexpr int kSocketsTolerance = 10;
// Looks at the server's files, to tell what it holds from what it is writing.
constexpr int kLooks = 10;
constexpr auto kLookApart = 100ms;
// The teacher lets a pupil start again only before this question of the run.
constexpr int kLastRestartQuestion = 30;

// What the lesson brings, at minutes of the lesson.
enum class TWhat { Measure, Outage, Silence, TeacherRestart, Kill, Stop };
struct TEvent {
  double Minute;
  TWhat What;
  double Seconds = 0;  // of an outage, in the lesson's time
  int Pupil = 0;       // whose run the teacher restarts
};
const TEvent kLesson[] = {
    {3, TWhat::Measure},
    {5, TWhat::Outage, 40},
    {9, TWhat::TeacherRestart, 0, 4},
    {12, TWhat::Silence, 50},
    {15, TWhat::Kill},
    {18, TWhat::Measure},
    {20, TWhat::Outage, 30},
    {24, TWhat::TeacherRestart, 0, 11},
    {27, TWhat::Silence, 60},
    {31, TWhat::Stop},
    {34, TWhat::Measure},
    {37, TWhat::Outage, 45},
    {41, TWhat::TeacherRestart, 0, 19},
};

double Speed() {
  const char* given = std::getenv(kSpeedVariable);
  if (!given || !*given) return kDefaultSpeed;
  char* end = nullptr;
  const double speed = std::strtod(given, &end);
  return *end == '\0' && speed >= 1 && speed <= 100 ? speed : 0;
}

void WriteKit(const fs::path& kit) {
  std::string catalogue;
  for (const char* title : kTests) {
    const std::string file = std::string(title == kTests[0] ? "phys" : "chem") + ".dat";
    catalogue += std::string(title) + "\r\n" + file + "\r\n";
    std::string bank;
    for (int q = 0; q < kQuestions; ++q) {
      bank += std::string(title) + ", вопрос " + std::to_string(q + 1) + "\n4\n" +
              TSoakPupil::kRightText + "\nневерно 1\nневерно 2\nневерно 3\n\n";
    }
    WriteFile(kit / file, bank);
  }
  WriteFile(kit / "TESTINFO.DAT", catalogue);
}

// A server's memory, open files and sockets, as the system counts them.
struct TFigures {
  long RssKb = 0;
  int Files = 0;  // other than sockets
  int Sockets = 0;
};

TFigures FiguresNow(pid_t pid) {
  TFigures figures;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) figures.RssKb = std::atol(line.c_str() + 6);
  }
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    (!error && target.string().rfind("socket:", 0) == 0 ? figures.Sockets : figures.Files) += 1;
  }
  return figures;
}

// The files and sockets the server holds for good: the fewest of a few looks over a
// second, as a record being written holds files for a moment and a pupil's connection
// may be between two; the memory of the last look.
TFigures FiguresOf(pid_t pid) {
  TFigures least = FiguresNow(pid);
  for (int look = 1; look < kLooks; ++look) {
    std::this_thread::sleep_for(kLookApart);
    const TFigures now = FiguresNow(pid);
    least.RssKb = now.RssKb;
    least.Files = std::min(least.Files, now.Files);
    least.Sockets = std::min(least.Sockets, now.Sockets);
  }
  return least;
}

// One life of the server: started over the same kit and teacher's home, with its
// figures once at work and at its end.
struct TLife {
  std::unique_ptr<TClassServerProcess> Server;
  int LivePort = 0;
  std::string Key;
  TFigures AtWork;
  TFigures AtEnd;
};

std::unique_ptr<TLife> StartLife(const fs::path& kit, const fs::path& home) {
  auto life = std::make_unique<TLife>();
  life->Server = std::make_unique<TClassServerProcess>(
      kit, home, 0, QStringList{"--live-port", "0", "--name", "7Б"});
  const std::string url = life->Server->LineAfter("Наблюдение за классом на этом компьютере: ");
  life->Key = life->Server->LineAfter("Ключ учителя (не сообщайте ученикам): ");
  const size_t colon = url.rfind(':');
  if (colon != std::string::npos) life->LivePort = std::atoi(url.c_str() + colon + 1);
  return life;
}

std::string Text(const TFigures& figures) {
  return std::to_string(figures.RssKb) + " kB, files " + std::to_string(figures.Files) +
         ", sockets " + std::to_string(figures.Sockets);
}

// Whether the record holds exactly what the pupil was shown of the run: every answer
// that had its verdict, in order, the same question, answer and verdict; and beyond
// them at most the one answer still on its way when the run ended for the pupil (its
// verdict written before the reply was lost, or graded again after a restart).
bool Holds(const TJournalRecord& record, const TSeenRun& run) {
  if (record.Test != kTests[run.Test]) return false;
  size_t verdicts = 0;
  while (verdicts < run.Answers.size() && run.Answers[verdicts].Verdict) ++verdicts;
  if (record.Answers.size() < verdicts || record.Answers.size() > run.Answers.size()) {
    return false;
  }
  for (size_t k = 0; k < record.Answers.size(); ++k) {
    const TJournalAnswer& kept = record.Answers[k];
    const TSeenAnswer& seen = run.Answers[k];
    const bool right = seen.Verdict ? seen.Right : seen.Chosen == TSoakPupil::kRightText;
    if (kept.Question != seen.Question || kept.Chosen != seen.Chosen || kept.Right != right) {
      return false;
    }
  }
  return true;
}

std::string StatusFor(TSeenRun::TEnd end) {
  switch (end) {
    case TSeenRun::TEnd::Finished:
      return kStatusFinished;
    case TSeenRun::TEnd::RestartedByTeacher:
      return kStatusRestarted;
    default:
      return kStatusAnswering;
  }
}

// Every run the pupil answered has its record holding what the pupil was shown, and
// no record of the pupil holds an answer of a run the pupil did not live.
void ExpectJournalHolds(const TSoakPupil& pupil, std::vector<TJournalRecord> records,
                        int* verdicts) {
  for (const TSeenRun& run : pupil.Runs()) {
    const auto given = std::count_if(run.Answers.begin(), run.Answers.end(),
                                     [](const TSeenAnswer& a) { return a.Verdict; });
    *verdicts += static_cast<int>(given);
    if (run.Answers.empty()) continue;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const TJournalRecord& r) { return Holds(r, run); });
    if (found == records.end()) {
      ADD_FAILURE() << pupil.Name() << ": a run of " << kTests[run.Test] << " with " << given
                    << " verdicts has no record holding them";
      continue;
    }
    EXPECT_EQ(found->Status, StatusFor(run.End))
        << pupil.Name() << ", " << kTests[run.Test] << ", " << given << " verdicts";
    records.erase(found);
  }
  for (const TJournalRecord& left : records) {
    EXPECT_TRUE(left.Answers.empty())
        << pupil.Name() << ": a record of " << left.Test << " (" << left.Status << ") holds "
        << left.Answers.size() << " answers of no run the pupil was shown";
  }
}

TEST(ClassSoak, AWholeLessonKeepsEveryAnswerShownAndTheServerDoesNotGrow) {
  const double speed = Speed();
  ASSERT_GT(speed, 0) << kSpeedVariable << " must be a number from 1 to 100";
  const auto lessonTime = [speed](double lessonSeconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(lessonSeconds / speed));
  };
  std::printf("[ soak ] %d pupils, a %g-minute lesson at %g times its speed\n", kPupils,
              kLessonMinutes, speed);

  TScratchDir scratch;
  const fs::path kit = scratch.Path() / "kit";
  const fs::path home = scratch.Path() / "teacher";
  WriteKit(kit);
  std::vector<std::unique_ptr<TLife>> lives;
  lives.push_back(StartLife(kit, home));
  ASSERT_FALSE(lives.back()->Server->Address.empty()) << "the class server did not start";
  ASSERT_NE(lives.back()->LivePort, 0) << "the live page did not open";
  const std::string code = lives.back()->Server->Code;

  // Before any pupil: the sockets the server listens on, and nothing else.
  const TFigures idle = FiguresNow(lives.back()->Server->Pid());
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + lessonTime(kLessonMinutes * 60);
  // Nothing of the class outlives the lesson by much, whatever goes wrong.
  TTcpRelay network(kPupils, std::chrono::duration_cast<std::chrono::seconds>(
                                 lessonTime(kLessonMinutes * 60) + 120s));
  network.Target(lives.back()->Server->Port);
  std::vector<std::unique_ptr<TSoakPupil>> pupils;
  std::vector<std::unique_ptr<QThread>> threads;
  std::atomic<bool> stop{false};
  // However the test ends, no pupil plays on with what it ended.
  struct TStopPupils {
    std::atomic<bool>& Stop;
    std::vector<std::unique_ptr<QThread>>& Threads;
    ~TStopPupils() {
      Stop = true;
      for (const auto& thread : Threads) thread->wait(10000);
    }
  } stopPupils{stop, threads};
  for (int k = 0; k < kPupils; ++k) {
    ASSERT_NE(network.Port(k), 0);
    pupils.push_back(
        std::make_unique<TSoakPupil>(k, "127.0.0.1:" + std::to_string(network.Port(k)),
                                     scratch.Path() / ("pupil " + std::to_string(k)) / "pins.txt",
                                     code, static_cast<int32_t>(std::size(kTests)), speed));
    threads.emplace_back(QThread::create([&, k] { pupils[k]->Play(end, stop); }));
    threads.back()->start();
  }

  const auto waitUntil = [&](double minute) {
    const auto until = start + lessonTime(minute * 60);
    while (std::chrono::steady_clock::now() < until) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      std::this_thread::sleep_for(50ms);
    }
  };
  const auto measure = [&](TFigures* figures) {
    *figures = FiguresOf(lives.back()->Server->Pid());
    std::printf("[ soak ] minute %.1f, server life %zu: %s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                    speed / 60,
                lives.size(), Text(*figures).c_str());
    std::fflush(stdout);
  };
  int teacherRestarts = 0;
  for (const TEvent& event : kLesson) {
    waitUntil(event.Minute);
    TLife& life = *lives.back();
    switch (event.What) {
      case TWhat::Measure:
        measure(&life.AtWork);
        break;
      case TWhat::Outage:
      case TWhat::Silence:
        network.Set(event.What == TWhat::Outage ? TTcpRelay::TState::Cut
                                                : TTcpRelay::TState::Silent);
        waitUntil(event.Minute + event.Seconds / 60);
        network.Set(TTcpRelay::TState::Up);
        break;
      case TWhat::TeacherRestart: {
        // The pupil named, else the next one well inside a run: one whose run ends
        // before the pupil's next answer is never told.
        const TLiveTeacher teacher(life.LivePort, life.Key);
        const std::vector<TLiveSeat> seats = teacher.Seats();
        int64_t seat = 0;
        for (int k = 0; k < kPupils && seat == 0; ++k) {
          const std::string pupil = pupils[(event.Pupil + k) % kPupils]->Name();
          for (const TLiveSeat& view : seats) {
            if (view.Pupil == pupil && view.State == "answering" &&
                view.Question < kLastRestartQuestion) {
              seat = view.Seat;
            }
          }
        }
        EXPECT_NE(seat, 0) << "no pupil is answering at minute " << event.Minute;
        if (seat != 0) {
          EXPECT_EQ(teacher.Restart(seat), 200) << "seat " << seat;
          ++teacherRestarts;
        }
        break;
      }
      case TWhat::Kill:
      case TWhat::Stop: {
        measure(&life.AtEnd);
        if (event.What == TWhat::Kill) {
          life.Server->Kill();
        } else {
          EXPECT_TRUE(life.Server->StopWith(SIGTERM)) << "the server did not end cleanly";
        }
        lives.push_back(StartLife(kit, home));
        ASSERT_FALSE(lives.back()->Server->Address.empty()) << "the class server did not restart";
        EXPECT_EQ(lives.back()->Server->Code, code);
        network.Target(lives.back()->Server->Port);
        break;
      }
    }
  }
  waitUntil(kLessonMinutes - 1);
  measure(&lives.back()->AtEnd);
  waitUntil(kLessonMinutes);
  stop = true;
  for (const auto& thread : threads) {
    EXPECT_TRUE(thread->wait(10000)) << "a pupil did not stop";
  }
  // The class gone, the server holds no socket but those it listens on.
  network.Set(TTcpRelay::TState::Cut);
  const pid_t last = lives.back()->Server->Pid();
  TFigures gone = FiguresNow(last);
  for (int look = 0; look < 50 && gone.Sockets > idle.Sockets; ++look) {
    std::this_thread::sleep_for(kLookApart);
    gone = FiguresNow(last);
  }
  std::printf("[ soak ] before the class: %s; once it has gone: %s\n", Text(idle).c_str(),
              Text(gone).c_str());
  EXPECT_LE(gone.Sockets, idle.Sockets) << "the server kept sockets of a class that has gone";
  // Files it opens once the first answers come (its log) stay open: the files are as
  // they were at work.
  EXPECT_LE(gone.Files, lives.back()->AtWork.Files) << "the server kept files open";
  EXPECT_TRUE(lives.back()->Server->StopWith(SIGTERM)) << "the server did not end cleanly";

  // What each server life held, printed for the record.
  for (size_t k = 0; k < lives.size(); ++k) {
    const TLife& life = *lives[k];
    std::printf("[ soak ] server life %zu: at work %s; at its end %s\n", k + 1,
                Text(life.AtWork).c_str(), Text(life.AtEnd).c_str());
    if (!kAddressSanitizer) {
      EXPECT_LE(life.AtEnd.RssKb, life.AtWork.RssKb + kRssToleranceKb) << "life " << k + 1;
    }
    EXPECT_LE(life.AtEnd.Files, life.AtWork.Files + kFilesTolerance) << "life " << k + 1;
    EXPECT_LE(life.AtEnd.Sockets, life.AtWork.Sockets + kSocketsTolerance) << "life " << k + 1;
  }

  std::map<std::string, int> events;
  for (const auto& pupil : pupils) {
    EXPECT_EQ(pupil->Failure(), "");
    for (const auto& [what, count] : pupil->Events()) events[what] += count;
  }
  for (const auto& [what, count] : events) std::printf("[ soak ] %s: %d\n", what.c_str(), count);
  EXPECT_EQ(teacherRestarts, 3);
  EXPECT_EQ(events["restarted by the teacher"], teacherRestarts)
      << "a pupil the teacher let start again was not told";

  const std::vector<TJournalRecord> records = JournalRecords(kit / "results");
  int verdicts = 0;
  for (const auto& pupil : pupils) {
    std::vector<TJournalRecord> own;
    std::copy_if(records.begin(), records.end(), std::back_inserter(own),
                 [&](const TJournalRecord& r) { return r.Pupil == pupil->Name(); });
    ExpectJournalHolds(*pupil, std::move(own), &verdicts);
  }
  std::printf("[ soak ] verdicts %d, records %zu\n", verdicts, records.size());
  // A lesson's worth: every pupil through a test at least.
  EXPECT_GT(verdicts, kPupils * kQuestions);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
