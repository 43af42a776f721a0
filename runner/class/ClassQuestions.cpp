// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/class/ClassQuestions.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "kit/class/FinishedRunFile.h"
#include "kit/class/RunSecrets.h"

namespace {

// The notice: a strip along the bottom of the window below the answers, over the
// background, only while there is something to say.
constexpr char kNoticeStyle[] =
    "QLabel { background: #fff3b0; color: black; border-top: 2px solid #806000;"
    " font-size: 13px; padding: 2px 4px; }";
constexpr char kAwayText[] =
    "Нет связи с сервером класса. Ответ сохранён и будет отправлен, как только связь "
    "вернётся. Позовите учителя, если это надолго.";
constexpr char kStartedAgainText[] =
    "Учитель разрешил начать тест заново. Тест начат снова, с первого вопроса.";

// Every slot shows the answer of its own index: the server has placed them.
class TSlotOrder : public TRandomSource {
 public:
  int32_t Next() override { return 0; }
};

TSlotOrder& SlotOrder() {
  static TSlotOrder order;
  return order;
}

// Waits ms; false when the wait ended early because the application is ending (its
// loops then all return at once, and a caller that went on waiting would spin).
bool Wait(int ms) {
  QEventLoop loop;
  bool waited = false;
  QTimer::singleShot(ms, &loop, [&] {
    waited = true;
    loop.quit();
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return waited;
}

}  // namespace

TClassQuestions::TClassQuestions(std::string address, std::string token, std::string run)
    : client_(std::move(address), PinFilePath()), token_(std::move(token)), run_(std::move(run)) {}

bool TClassQuestions::Start(QString* failure) {
  const TCall call = client_.Post(kRouteScreen, TokenRequestJson({token_}), 5000);
  if (call.Result != TCallResult::Ok || !ParseScreen(call.Body, &screen_)) {
    *failure = ReplyFailureText(call, client_.Address());
    return false;
  }
  return true;
}

std::unique_ptr<TTestRun> TClassQuestions::MakeRun() {
  auto run = std::make_unique<TTestRun>(TBank(), SlotOrder());
  Show(*run, screen_);
  return run;
}

void TClassQuestions::Attach(QWidget* window, const QRect& noticeArea) {
  notice_ = new QLabel(window);
  notice_->setStyleSheet(QString::fromUtf8(kNoticeStyle));
  notice_->setWordWrap(true);
  notice_->setGeometry(noticeArea);
  notice_->hide();
  alive_.setInterval(AliveMs);
  QObject::connect(&alive_, &QTimer::timeout, [this] { SayAlive(); });
  KeepAlive();
}

void TClassQuestions::KeepAlive() {
  const bool showing = notice_ && !stopped_ && !screen_.Finished;
  if (showing && !alive_.isActive()) alive_.start();
  if (!showing) alive_.stop();
}

void TClassQuestions::SayAlive() {
  // Never waited for: the window goes on, and a sign held up by a slow network is not
  // joined by more.
  if (aliveSent_) return;
  aliveSent_ = true;
  client_.PostLater(kRouteAlive, TokenRequestJson({token_}), CallTimeoutMs, &alive_,
                    [this](const TCall& call) {
                      aliveSent_ = false;
                      if (call.Result == TCallResult::Ok) ++aliveTaken_;
                    });
}

void TClassQuestions::Notice(const QString& text) {
  if (!notice_) return;
  notice_->setText(text);
  notice_->setVisible(!text.isEmpty());
  if (!text.isEmpty()) notice_->raise();
}

std::optional<std::string> TClassQuestions::CallUntilAnswered(const char* path,
                                                              const std::string& json) {
  refusal_ = TRefusal::None;
  QElapsedTimer waiting;
  waiting.start();
  while (!stopped_) {
    const TCall call = client_.Post(path, json, CallTimeoutMs);
    if (stopped_) break;
    if (call.Result == TCallResult::Ok) {
      Notice({});
      return call.Body;
    }
    if (call.Result != TCallResult::Unreachable) {
      refusal_ = call.Result == TCallResult::Refused ? call.Refusal.Refusal : TRefusal::None;
      Notice(CallFailureText(call, client_.Address()));
      return std::nullopt;
    }
    if (waiting.elapsed() >= kAwayNoticeMs) Notice(QString::fromUtf8(kAwayText));
    if (!Wait(RetryMs)) stopped_ = true;
  }
  return std::nullopt;
}

void TClassQuestions::Stop() {
  stopped_ = true;
  KeepAlive();
}

std::optional<bool> TClassQuestions::Score(TTestRun& run, int32_t slot) {
  const auto body =
      CallUntilAnswered(kRouteAnswer, AnswerRequestJson({token_, screen_.Answered, slot}));
  TAnswerReply reply;
  if (!body && refusal_ == TRefusal::RestartAllowed) {
    // The teacher let the pupil start again: the new run begins now, and the pupil is
    // told why the screen changed.
    Restart(run);
    if (refusal_ == TRefusal::None) Notice(QString::fromUtf8(kStartedAgainText));
    return std::nullopt;
  }
  if (!body || !ParseAnswerReply(*body, &reply)) {
    // The answer was not taken (the server could not save it, or lost it, or the run
    // went on elsewhere): the pupil goes on from the server's own screen of the run, the
    // notice saying why.
    const TCall call = client_.Post(kRouteScreen, TokenRequestJson({token_}), CallTimeoutMs);
    TClassScreen screen;
    if (call.Result == TCallResult::Ok && ParseScreen(call.Body, &screen)) Show(run, screen);
    return std::nullopt;
  }
  // Counted as the server counts; the screen moves on after the verdict.
  run.Correct = reply.Screen.Correct;
  run.Errors = reply.Screen.Errors;
  next_ = reply.Screen;
  return reply.Right;
}

void TClassQuestions::Advance(TTestRun& run) { Show(run, next_); }

void TClassQuestions::Restart(TTestRun& run) {
  const auto body = CallUntilAnswered(kRouteRestart, TokenRequestJson({token_}));
  TJoinReply reply;
  if (!body || !ParseJoinReply(*body, &reply)) return;
  // The new run has a token of its own: the old one acts no more. Its secret is kept
  // for the launcher's next join, as the launcher keeps the first.
  token_ = reply.Token;
  if (!reply.Secret.empty() && !run_.empty()) KeepRunSecret(RunSecretsPath(), run_, reply.Secret);
  Show(run, reply.Screen);
}

void TClassQuestions::Leave(const TTestRun& run) {
  client_.Post(kRouteLeave, TokenRequestJson({token_}), CallTimeoutMs);
  // The launcher may show the pupil the run's mistakes once the teacher releases them.
  if (run.Finished && !FinishedFile.empty()) WriteFinishedToken(FinishedFile, token_);
}

void TClassQuestions::Show(TTestRun& run, const TClassScreen& screen) {
  screen_ = screen;
  TBank bank;
  if (!screen.Finished && !screen.Question.empty()) {
    TQuestion& question =
        bank.emplace_back(screen.Question, static_cast<int32_t>(screen.Answers.size()));
    for (const std::string& answer : screen.Answers) question.AddAnswer(answer);
  }
  run.Bank = std::make_shared<const TBank>(std::move(bank));
  run.RunLength = screen.RunLength;
  run.Finished = screen.Finished ? 1 : 0;
  run.Answered = screen.Finished ? screen.RunLength - 1 : screen.Answered;
  run.Current = 0;
  run.Correct = screen.Correct;
  run.Errors = screen.Errors;
  run.CorrectSlot = 0;
  KeepAlive();
}
