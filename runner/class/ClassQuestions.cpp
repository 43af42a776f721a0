// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/class/ClassQuestions.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"

namespace {

// The notice: a strip along the bottom of the window, over the background, only while
// there is something to say.
constexpr int kNoticeHeight = 48;
constexpr char kNoticeStyle[] =
    "QLabel { background: #fff3b0; color: black; border-top: 2px solid #806000;"
    " font-size: 14px; padding: 4px; }";
constexpr char kAwayText[] =
    "Нет связи с сервером класса. Ответ сохранён и будет отправлен, как только связь "
    "вернётся. Позовите учителя, если это надолго.";

// Every slot shows the answer of its own index: the server has placed them.
class TSlotOrder : public TRandomSource {
 public:
  int32_t Next() override { return 0; }
};

TSlotOrder& SlotOrder() {
  static TSlotOrder order;
  return order;
}

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TClassQuestions::TClassQuestions(std::string address, std::string token)
    : client_(std::move(address), PinFilePath()), token_(std::move(token)) {}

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

void TClassQuestions::Attach(QWidget* window) {
  notice_ = new QLabel(window);
  notice_->setStyleSheet(QString::fromUtf8(kNoticeStyle));
  notice_->setWordWrap(true);
  notice_->setGeometry(0, window->height() - kNoticeHeight, window->width(), kNoticeHeight);
  notice_->hide();
}

void TClassQuestions::Notice(const QString& text) {
  if (!notice_) return;
  notice_->setText(text);
  notice_->setVisible(!text.isEmpty());
  if (!text.isEmpty()) notice_->raise();
}

std::optional<std::string> TClassQuestions::CallUntilAnswered(const char* path,
                                                              const std::string& json) {
  QElapsedTimer waiting;
  waiting.start();
  for (;;) {
    const TCall call = client_.Post(path, json, CallTimeoutMs);
    if (call.Result == TCallResult::Ok) {
      Notice({});
      return call.Body;
    }
    if (call.Result != TCallResult::Unreachable) {
      Notice(CallFailureText(call, client_.Address()));
      return std::nullopt;
    }
    if (waiting.elapsed() >= kAwayNoticeMs) Notice(QString::fromUtf8(kAwayText));
    Wait(RetryMs);
  }
}

std::optional<bool> TClassQuestions::Score(TTestRun& run, int32_t slot) {
  const auto body =
      CallUntilAnswered(kRouteAnswer, AnswerRequestJson({token_, screen_.Answered, slot}));
  TAnswerReply reply;
  if (!body || !ParseAnswerReply(*body, &reply)) return std::nullopt;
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
  // The new run has a token of its own: the old one acts no more.
  token_ = reply.Token;
  Show(run, reply.Screen);
}

void TClassQuestions::Leave(const TTestRun&) {
  client_.Post(kRouteLeave, TokenRequestJson({token_}), CallTimeoutMs);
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
}
