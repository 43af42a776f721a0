// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/ClassConnection.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QThread>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "kit/class/RunSecrets.h"

namespace {

// Leads from the class server setting to a list of tests, and from a chosen test to a joined run,
// as a chain of callbacks. Begin searches the network or goes straight to Reach, which greets the
// server and then asks for the code or sends the one it kept; Listed stores the tests that Join
// later picks from. busy_ stays set from the start of a chain until Listed or Stop ends it, and
// again while a join request is out, so steps do not overlap. join_ survives a failure, so a retry
// keeps the server and any code not refused.
constexpr int kCallTimeoutMs = 5000;

constexpr char kCodeCaption[] = "Компьютерные тесты";
constexpr char kCodeLabel[] = "Код класса (его называет учитель):";
constexpr char kOkCaption[] = "ОК";
constexpr char kCancelCaption[] = "Отмена";

constexpr char kSearching[] = "Поиск класса…";
constexpr char kConnecting[] = "Подключение к серверу класса…";
constexpr char kJoining[] = "Тест начинается…";
constexpr char kTryAgain[] = "Нажмите «Запуск», чтобы попробовать снова.";
constexpr char kNoCode[] = "Код класса не введён. Нажмите «Запуск», чтобы ввести его.";
constexpr char kNoClassChosen[] = "Класс не выбран. Нажмите «Запуск», чтобы выбрать его.";

QString TryAgain(const QString& why) { return why + "\n" + QString::fromUtf8(kTryAgain); }

}  // namespace

// The server reached, and the code it took.
class TClassJoin {
 public:
  explicit TClassJoin(std::string address) : Client(std::move(address), PinFilePath()) {}
  TClassClient Client;
  std::string Code;
};

TClassConnection::TClassConnection(std::string setting, TClassSearch search, QWidget* window)
    : QObject(window), setting_(std::move(setting)), search_(std::move(search)), window_(window) {
  // Once the window's loop runs: the window is up before the network is asked.
  busy_ = true;
  // Queued, so the creator can connect to the signals before Begin changes the state. As busy_ is
  // already set, a Connect made before then does nothing.
  QMetaObject::invokeMethod(this, &TClassConnection::Begin, Qt::QueuedConnection);
}

// A search still running ends on its own within its wait: its thread holds nothing of
// this object, and its end reaches nobody once this is gone.
TClassConnection::~TClassConnection() = default;

void TClassConnection::Connect() {
  // The tests being empty is what allows a new start, so Connect also works after a refused code
  // in Join has cleared them.
  if (busy_ || !tests_.empty()) return;
  busy_ = true;
  Begin();
}

void TClassConnection::Begin() {
  // A server was already picked in an earlier attempt: the retry returns to it without another
  // search or choice.
  if (join_) {
    Reach(join_->Client.Address());
    return;
  }
  if (!AsksForClassOnNetwork(setting_)) {
    Reach(setting_);
    return;
  }
  SetState(QString::fromUtf8(kSearching));
  // The search waits seconds for answers from the network: the window goes on meanwhile.
  auto found = std::make_shared<TBrowseResult>();
  QThread* thread = QThread::create(
      [found, search = search_] { *found = search ? search() : BrowseClasses(kClassSearchWait); });
  // With this object as the context, Found runs on the window's thread, after the worker has
  // written the result. The shared pointer keeps the result alive between the two threads.
  connect(thread, &QThread::finished, this, [this, found] { Found(*found); });
  // The thread object has no parent, so it has to delete itself once finished.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void TClassConnection::Found(const TBrowseResult& found) {
  QString failure;
  const std::string address = PickClassOnNetwork(window_, found, &failure);
  if (address.empty()) {
    // An empty address with an empty failure means that the pupil closed the choice: the state
    // says so, but Failed is not emitted.
    Stop(failure.isEmpty() ? QString::fromUtf8(kNoClassChosen) : TryAgain(failure), failure);
    return;
  }
  Reach(address);
}

void TClassConnection::Reach(const std::string& address) {
  SetState(QString::fromUtf8(kConnecting));
  // The same address keeps the existing join_ and its code; another address replaces both.
  if (!join_ || join_->Client.Address() != address) join_ = std::make_unique<TClassJoin>(address);
  join_->Client.PostLater(kRouteHello, "{}", kCallTimeoutMs, this, [this](const TCall& call) {
    // Any reply of the server's own, even a refusal, shows that it is up and which
    // certificate it has.
    if (call.Result == TCallResult::Unreachable || call.Result == TCallResult::CertificateChanged) {
      const QString failure = CallFailureText(call, join_->Client.Address());
      Stop(TryAgain(failure), failure);
      return;
    }
    std::string name;
    // A refusal or an unreadable reply leaves the name from an earlier greeting in place.
    if (call.Result == TCallResult::Ok && ParseHelloReply(call.Body, &name)) className_ = name;
    // A code is still here when an earlier request for the tests failed for another reason than a
    // wrong code, such as a timeout; it is sent again without asking the pupil.
    if (!join_->Code.empty()) {
      SetState(QString::fromUtf8(kConnecting));
      join_->Client.PostLater(kRouteTests, TestsRequestJson(join_->Code), kCallTimeoutMs, this,
                              [this](const TCall& listed) { Listed(listed); });
      return;
    }
    AskCode(QString::fromUtf8(kCodeLabel));
  });
}

void TClassConnection::AskCode(const QString& label) {
  // Qt's own box would name its buttons in English.
  QInputDialog dialog(window_);
  dialog.setWindowTitle(QString::fromUtf8(kCodeCaption));
  dialog.setLabelText(label);
  dialog.setTextEchoMode(QLineEdit::Normal);
  dialog.setOkButtonText(QString::fromUtf8(kOkCaption));
  dialog.setCancelButtonText(QString::fromUtf8(kCancelCaption));
  // The dialog runs an event loop of its own, in which this object may be destroyed. The pointer
  // is then null, and no member may be touched after exec.
  const QPointer<TClassConnection> alive(this);
  const bool given = dialog.exec() == QDialog::Accepted;
  if (!alive) return;
  if (!given) {
    Stop(QString::fromUtf8(kNoCode));
    return;
  }
  join_->Code = dialog.textValue().trimmed().toStdString();
  join_->Client.PostLater(kRouteTests, TestsRequestJson(join_->Code), kCallTimeoutMs, this,
                          [this](const TCall& call) { Listed(call); });
}

void TClassConnection::Listed(const TCall& call) {
  // A wrong code starts another round: it is dropped, and the server's message is put above the
  // label. busy_ stays set until a code is taken, the pupil cancels or the request fails in
  // another way.
  if (call.Result == TCallResult::Refused && call.Refusal.Refusal == TRefusal::WrongCode) {
    join_->Code.clear();
    AskCode(QString::fromStdString(call.Refusal.Message) + "\n" + QString::fromUtf8(kCodeLabel));
    return;
  }
  TTestsReply reply;
  // An Ok reply that cannot be parsed counts as a failure too. The code is kept for the next
  // Connect.
  if (call.Result != TCallResult::Ok || !ParseTestsReply(call.Body, &reply)) {
    const QString failure = ReplyFailureText(call, join_->Client.Address());
    Stop(TryAgain(failure), failure);
    return;
  }
  tests_ = std::move(reply.Tests);
  // The tests are in place and busy_ is cleared before the signals go out, so a slot may read
  // Tests() or call Join at once.
  busy_ = false;
  SetState({});
  emit TestsListed();
}

void TClassConnection::Join(int test, TPupil* last) {
  if (busy_ || test < 0 || test >= static_cast<int>(tests_.size())) return;
  // The class the server announces, until the pupil types another.
  const QString offered = last->Class.isEmpty() ? QString::fromStdString(className_) : last->Class;
  TPupilDialog dialog(QString::fromStdString(tests_[test].Title), offered, window_);
  dialog.RequireClass();
  const QPointer<TClassConnection> alive(this);
  const bool given = dialog.exec() == QDialog::Accepted;
  // A cancel leaves the caller's pupil unchanged, and busy_ has not been set yet, so there is
  // nothing to undo.
  if (!alive || !given) return;
  *last = dialog.Pupil();
  busy_ = true;
  SetState(QString::fromUtf8(kJoining));
  TJoinRequest request{join_->Code, last->Name.toStdString(), last->Class.toStdString(),
                       tests_[test].Id};
  // The run's secret, if this account was given it: the run goes on from this machine.
  const std::string run =
      RunSecretKey(join_->Client.ServerFingerprint(), request.Pupil, request.Class, request.Test);
  // The key is built from the server's fingerprint, the pupil, the class and the test. It is also
  // what a secret from the reply is kept under, so a later join with the same four finds it.
  request.Secret = ReadRunSecret(RunSecretsPath(), run);
  // The key is captured by value because the callback runs after Join has returned.
  join_->Client.PostLater(
      kRouteJoin, JoinRequestJson(request), kCallTimeoutMs, this, [this, run](const TCall& call) {
        busy_ = false;
        SetState({});
        TJoinReply reply;
        if (call.Result == TCallResult::Ok && ParseJoinReply(call.Body, &reply)) {
          // A reply without a secret leaves the stored one as it is.
          if (!reply.Secret.empty()) KeepRunSecret(RunSecretsPath(), run, reply.Secret);
          emit Joined({{kClassServerVariable, join_->Client.Address()},
                       {kClassTokenVariable, reply.Token},
                       {kClassRunVariable, run}});
          return;
        }
        if (call.Result == TCallResult::Refused && call.Refusal.Refusal == TRefusal::WrongCode) {
          // A new lesson has a new code: the list is asked for again.
          join_->Code.clear();
          // With no tests and no code left, the next Connect greets the same server and asks for
          // the new code.
          tests_.clear();
          emit TestsListed();
          SetState(TryAgain(QString::fromStdString(call.Refusal.Message)));
        }
        emit Failed(ReplyFailureText(call, join_->Client.Address()));
      });
}

// Common end of a chain that lists no tests. busy_ is cleared first, so a slot may call Connect
// from either signal; an empty failure changes the state without emitting Failed.
void TClassConnection::Stop(const QString& state, const QString& failure) {
  busy_ = false;
  SetState(state);
  if (!failure.isEmpty()) emit Failed(failure);
}

void TClassConnection::SetState(const QString& state) {
  // Setting the same text again emits nothing.
  if (state == state_) return;
  state_ = state;
  emit StateChanged();
}
