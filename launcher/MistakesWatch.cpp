// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/MistakesWatch.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <system_error>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "kit/class/FinishedRunFile.h"

namespace {

constexpr int kCallTimeoutMs = 5000;
constexpr char kFolderPattern[] = "quizmenu-runs-XXXXXX";

}  // namespace

TMistakesWatch::TMistakesWatch(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, &TMistakesWatch::Look);
}

TMistakesWatch::~TMistakesWatch() = default;

void TMistakesWatch::Expect(TEnvironment* environment, const std::string& title) {
  const auto server =
      std::find_if(environment->begin(), environment->end(),
                   [](const auto& variable) { return variable.first == kClassServerVariable; });
  if (server == environment->end()) return;
  if (!folder_) {
    // A folder only this user can enter: the token still asks the server about the run.
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + kFolderPattern);
  }
  if (!folder_->isValid()) return;
  const int id = ++serial_;
  TRun& run = runs_[id];
  run.File = std::filesystem::path(folder_->path().toStdString()) / ("run-" + std::to_string(id));
  run.Address = server->second;
  run.Title = title;
  environment->emplace_back(kClassFinishedVariable, run.File.string());
  // A pupil who starts runs and never finishes them leaves no end of files to look at.
  auto waiting = static_cast<size_t>(std::count_if(
      runs_.begin(), runs_.end(), [](const auto& entry) { return entry.second.Token.empty(); }));
  for (auto it = runs_.begin(); waiting > kMaxWaiting && it != runs_.end();) {
    if (it->second.Token.empty()) {
      it = runs_.erase(it);
      --waiting;
    } else {
      ++it;
    }
  }
  timer_.start(LookEveryMs);
}

void TMistakesWatch::Look() {
  for (auto it = runs_.begin(); it != runs_.end();) {
    TRun& run = it->second;
    if (run.Token.empty()) {
      run.Token = ReadFinishedToken(run.File);
      if (run.Token.empty()) {
        ++it;
        continue;
      }
      std::error_code ignored;
      std::filesystem::remove(run.File, ignored);
      run.SinceFinished.start();
    } else if (run.SinceFinished.hasExpired(kAskForMs) && !run.Asking) {
      it = runs_.erase(it);
      continue;
    }
    if (!run.Asking && (!run.SinceAsked.isValid() || run.SinceAsked.hasExpired(AskEveryMs))) {
      Ask(it->first, run);
    }
    ++it;
  }
  if (runs_.empty()) timer_.stop();
}

void TMistakesWatch::Ask(int id, TRun& run) {
  run.Asking = true;
  run.SinceAsked.start();
  ClientOf(run.Address)
      .PostLater(kRouteMistakes, TokenRequestJson({run.Token}), kCallTimeoutMs, this,
                 [this, id](const TCall& call) { Answered(id, call); });
}

void TMistakesWatch::Answered(int id, const TCall& call) {
  const auto found = runs_.find(id);
  if (found == runs_.end()) return;
  TRun& run = found->second;
  run.Asking = false;
  run.SinceAsked.start();
  TMistakesReply reply;
  if (call.Result == TCallResult::Ok && ParseMistakesReply(call.Body, &reply)) {
    const std::string title = run.Title;
    runs_.erase(found);
    emit Released(title, reply);
    return;
  }
  // Not released yet, or the server away or busy for now: asked again later. Any other
  // answer means the run is gone (the lesson over, the server started anew): it is
  // never shown, and the pupil is told nothing.
  const bool later =
      call.Result == TCallResult::Unreachable ||
      (call.Result == TCallResult::Refused && (call.Refusal.Refusal == TRefusal::MistakesClosed ||
                                               call.Refusal.Refusal == TRefusal::TooFast));
  if (!later) runs_.erase(found);
}

TClassClient& TMistakesWatch::ClientOf(const std::string& address) {
  std::unique_ptr<TClassClient>& client = clients_[address];
  if (!client) client = std::make_unique<TClassClient>(address, PinFilePath());
  return *client;
}
