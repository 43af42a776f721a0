// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/class/ClassClient.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"
#include "platform/FileLookup.h"
#include "platform/HexText.h"
#include "platform/OutsideFile.h"
#include "platform/ReplaceFile.h"

namespace {

// Finds the class server's address and posts JSON to it over HTTPS, recognising the server by a
// certificate fingerprint remembered from the first contact. Post and PostLater share Send, which
// starts the request and attaches the certificate check, and Received, which turns the ended reply
// into a TCall; the first waits in a nested event loop, the second reports to a callback. A shared
// flag carries a failed check from the reply's handlers to Received. The pin file is read again at
// each check, so an edit to it counts from the next connection.
constexpr std::uint64_t kMaxSmallFileBytes = 64 * 1024;
// The pinned certificates: the user changes them, anyone may read them.
constexpr int kPinFileMode = 0644;

// Looks at the first line alone: when that is blank the result is empty, even if later lines hold
// text.
std::string FirstLine(const std::string& bytes) {
  std::string line = bytes.substr(0, bytes.find_first_of("\r\n"));
  const size_t begin = line.find_first_not_of(" \t");
  const size_t end = line.find_last_not_of(" \t");
  // Must come before the cut below, as substr throws when it starts at npos.
  if (begin == std::string::npos) return {};
  line = line.substr(begin, end - begin + 1);
  // A UTF-8 byte order mark written by an editor.
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  return line;
}

std::string Fingerprint(const QSslCertificate& certificate) {
  // Written as the class server writes its own (ServerIdentity), so the two compare.
  const QByteArray digest = certificate.digest(QCryptographicHash::Sha256);
  return HexText(reinterpret_cast<const unsigned char*>(digest.constData()),
                 static_cast<size_t>(digest.size()), THexStyle::UpperWithColons);
}

// Reads the file as pairs of words, address then fingerprint. The first pair for an address wins,
// so a changed server is accepted only after its old line is removed, not by adding a new one
// below. Empty means the address has no pin yet.
std::string PinnedFingerprint(const std::filesystem::path& file, const std::string& address) {
  const TFileRead read = ReadOutsideFile(file, kMaxSmallFileBytes);
  std::istringstream lines(read.Bytes);
  std::string host, fingerprint;
  while (lines >> host >> fingerprint) {
    if (host == address) return fingerprint;
  }
  return {};
}

bool Pin(const std::filesystem::path& file, const std::string& address,
         const std::string& fingerprint) {
  std::error_code code;
  std::filesystem::create_directories(file.parent_path(), code);
  std::string bytes = ReadOutsideFile(file, kMaxSmallFileBytes).Bytes;
  // A file edited by hand may lack its last line end; the new address would then run into the
  // previous fingerprint and neither pair would read back.
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  bytes += address + ' ' + fingerprint + '\n';
  std::string error;
  return WriteFileReplacing(file, file.parent_path() / ("." + file.filename().string() + ".tmp"),
                            bytes, kPinFileMode, &error);
}

// The most a reply to a request to path may hold: a run's mistakes are its one reply that
// may hold many questions.
size_t ReplyLimit(const char* path) {
  // Compares as string_view because two char pointers would compare by address, not by text.
  return std::string_view(path) == kRouteMistakes ? kMaxMistakesBytes : kMaxMessageBytes;
}

}  // namespace

std::string FindClassServer(const std::filesystem::path& kitDirectory) {
  // A variable set to an empty string counts as unset and the class file is looked up; one holding
  // only blanks is taken, and gives an empty address.
  if (const char* value = std::getenv(kClassServerVariable); value && *value) {
    return FirstLine(value);
  }
  const TLookup found = FindKitFile(kitDirectory, kClassFileName);
  if (found.Match == TLookupMatch::None) return {};
  return FirstLine(ReadOutsideFile(found.Path, kMaxSmallFileBytes).Bytes);
}

std::filesystem::path PupilConfigDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is passed over, as the XDG specification asks; the directory would otherwise
  // shift with the current one.
  if (config && config[0] == '/') return std::filesystem::path(config) / "quizkit";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / ".config" / "quizkit";
  return {};
}

std::filesystem::path PinFilePath() {
  const std::filesystem::path directory = PupilConfigDirectory();
  // An empty directory is passed on as empty; appending the name to it would give a file in the
  // current directory.
  return directory.empty() ? directory : directory / "class-servers.txt";
}

QString CallFailureText(const TCall& call, const std::string& address) {
  const QString where = QString::fromStdString(address);
  switch (call.Result) {
    case TCallResult::Ok:
      return {};
    case TCallResult::Refused:
      return QString::fromStdString(call.Refusal.Message);
    case TCallResult::Unreachable:
      return QString::fromUtf8("Нет связи с сервером класса %1.").arg(where);
    case TCallResult::CertificateChanged:
      return QString::fromUtf8(
                 "Сервер класса %1 предъявил не тот сертификат, что раньше: это может быть "
                 "чужой компьютер, и тест не начат.\nУчителю: если сервер класса "
                 "переустановлен или перенесён на другой компьютер, удалите строку этого "
                 "адреса из файла %2 на компьютере ученика.")
          .arg(where, QString::fromStdString(PinFilePath().string()));
    case TCallResult::BadReply:
      return QString::fromUtf8("Сервер класса %1 ответил непонятно.").arg(where);
  }
  return {};
}

// For callers that could not use the body of a call that ended Ok: it is reported as BadReply,
// since Ok has no text. Other results keep their own.
QString ReplyFailureText(const TCall& call, const std::string& address) {
  return CallFailureText(
      call.Result == TCallResult::Ok ? TCall{TCallResult::BadReply, {}, {}} : call, address);
}

struct TClassClient::TState {
  QNetworkAccessManager Network;
};

TClassClient::TClassClient(std::string address, std::filesystem::path pinFile)
    : address_(std::move(address)), pinFile_(std::move(pinFile)), state_(new TState) {}

TClassClient::~TClassClient() { delete state_; }

std::string TClassClient::ServerFingerprint() const {
  return PinnedFingerprint(pinFile_, address_);
}

QNetworkReply* TClassClient::Send(const char* path, const std::string& json, int timeoutMs,
                                  std::shared_ptr<bool> changed) {
  QNetworkRequest request(QUrl(QString::fromStdString("https://" + address_ + path)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setTransferTimeout(timeoutMs);
  QNetworkReply* reply = state_->Network.post(request, QByteArray::fromStdString(json));
  // Self-signed: the pin, not a certificate authority, says whether this is our server.
  // The handlers hold what they use: a reply given up on may still signal later (a
  // handshake held up by a server that hung goes on once it is back).
  const std::filesystem::path pinFile = pinFile_;
  const std::string address = address_;
  auto check = [pinFile, address, changed, reply] {
    const std::string seen = Fingerprint(reply->sslConfiguration().peerCertificate());
    const std::string pinned = PinnedFingerprint(pinFile, address);
    // On first contact pinned stays empty in this call, so the check passes; later connections are
    // compared with what is stored here.
    if (pinned.empty() && !seen.empty()) Pin(pinFile, address, seen);
    if (!pinned.empty() && pinned != seen) {
      *changed = true;
      // The flag is set before this because abort makes the reply emit finished, and PostLater's
      // handler reads the flag there.
      reply->abort();
      return false;
    }
    return true;
  };
  QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                   [check, reply](const QList<QSslError>&) {
                     // Errors are ignored only after the check passes; without this call a
                     // self-signed certificate would end the handshake.
                     if (check()) reply->ignoreSslErrors();
                   });
  // A certificate that raises no errors never reaches the handler above, so it is checked here,
  // after the handshake and before the request is sent.
  QObject::connect(reply, &QNetworkReply::encrypted, reply, [check] { check(); });
  // The transfer timeout counts only time without progress; this timer bounds the whole exchange,
  // even when bytes keep trickling in. With the reply as its context, it does nothing once the
  // reply is deleted.
  QTimer::singleShot(timeoutMs, reply, [reply] { reply->abort(); });
  return reply;
}

TCall TClassClient::Received(QNetworkReply* reply, bool changed, size_t limit) {
  TCall call;
  // Nothing more of this reply reaches anyone: it is deleted when the loop runs again.
  QObject::disconnect(reply, nullptr, nullptr, nullptr);
  // With no HTTP answer the attribute is missing and reads as 0, which leaves the result that
  // TCall starts with.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // One byte beyond the limit tells a body that is too large from one that just fits: with a limit
  // of 100, 101 bytes read means BadReply. An aborted reply is closed and gives an empty body.
  const QByteArray body =
      reply->isOpen() ? reply->read(static_cast<qint64>(limit) + 1) : QByteArray();
  // Not a plain delete: under PostLater this runs inside the reply's own finished signal.
  reply->deleteLater();
  // Tested before the status, because a reply aborted by the check may have none and would pass
  // for a lost connection.
  if (changed) {
    call.Result = TCallResult::CertificateChanged;
  } else if (status == 200) {
    call.Result =
        body.size() > static_cast<qsizetype>(limit) ? TCallResult::BadReply : TCallResult::Ok;
    call.Body = body.toStdString();
  } else if (status != 0) {
    call.Result = ParseRefusal(body.toStdString(), &call.Refusal) ? TCallResult::Refused
                                                                  : TCallResult::BadReply;
  }
  return call;
}

TCall TClassClient::Post(const char* path, const std::string& json, int timeoutMs) {
  const auto changed = std::make_shared<bool>(false);
  QNetworkReply* reply = Send(path, json, timeoutMs, changed);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  // A reply that has already finished will not signal again, so waiting for it would last the full
  // timeout. Keyboard and mouse events are held back meanwhile, so the user cannot start another
  // action from inside this call.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The loop's timer may fire before the reply's own; aborting ends the reply before it is read.
  if (!reply->isFinished()) reply->abort();
  return Received(reply, *changed, ReplyLimit(path));
}

// Returns at once; done runs later from the event loop, at most once, and not at all if context is
// destroyed first. The limit is worked out now, so path need not outlive the call.
void TClassClient::PostLater(const char* path, const std::string& json, int timeoutMs,
                             QObject* context, std::function<void(const TCall&)> done) {
  const auto changed = std::make_shared<bool>(false);
  QNetworkReply* reply = Send(path, json, timeoutMs, changed);
  // The reply ends by itself: finished, failed, or aborted at its time.
  QObject::connect(reply, &QNetworkReply::finished, context,
                   [reply, changed, limit = ReplyLimit(path), done = std::move(done)] {
                     done(Received(reply, *changed, limit));
                   });
}
