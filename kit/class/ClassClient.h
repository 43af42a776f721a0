// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "kit/class/ClassMessages.h"

class QNetworkReply;
class QObject;

// Where a kit names its class server: this variable, else the first line of this file
// in the kit directory (any letter case), "host:port" or "[IPv6]:port", or the word
// that asks the launcher to find the class on the network (discovery/ClassDiscovery.h).
constexpr char kClassServerVariable[] = "QUIZKIT_CLASS_SERVER";
constexpr char kClassFileName[] = "CLASS.TXT";
// What the launcher hands the runner in class mode: the run's token, and the key its
// secret is kept under (RunSecrets.h), for the secret a restart gives.
constexpr char kClassTokenVariable[] = "QUIZKIT_CLASS_TOKEN";
constexpr char kClassRunVariable[] = "QUIZKIT_CLASS_RUN";

// The class server a kit names; empty when it names none (the kit then works alone).
std::string FindClassServer(const std::filesystem::path& kitDirectory);

// The pupil's folder of the class programs' own files: $XDG_CONFIG_HOME/quizkit (else
// ~/.config/quizkit); empty without a home.
std::filesystem::path PupilConfigDirectory();

// The pupil's file of pinned certificates: one "address fingerprint" line per server,
// in PupilConfigDirectory().
std::filesystem::path PinFilePath();

enum class TCallResult {
  Ok,
  Refused,             // the server said no; Refusal says why
  Unreachable,         // no answer in time, or no connection
  CertificateChanged,  // the server's certificate is not the one pinned
  BadReply,            // an answer that is not the server's
};

struct TCall {
  TCallResult Result = TCallResult::Unreachable;
  std::string Body;  // the reply's JSON when Ok
  TRefusalReply Refusal;
};

// The Russian message for a call that failed, for the pupil's screen.
QString CallFailureText(const TCall& call, const std::string& address);
// The same for a call whose reply could not be read: its own failure, or, where the call
// went well, a reply that is not the server's.
QString ReplyFailureText(const TCall& call, const std::string& address);

// A pupil machine's link to its class server: JSON over HTTPS on one kept-alive
// connection. The server's certificate is pinned at the first contact (its fingerprint
// kept in the pin file) and every later contact must show the same one. Post blocks,
// running a local event loop that takes no user input, PostLater does not; a Qt
// application must exist.
class TClassClient {
 public:
  TClassClient(std::string address, std::filesystem::path pinFile);
  ~TClassClient();
  TClassClient(const TClassClient&) = delete;
  TClassClient& operator=(const TClassClient&) = delete;

  // POSTs the JSON to the path and waits at most timeoutMs for the reply.
  TCall Post(const char* path, const std::string& json, int timeoutMs);
  // The same without waiting: done gets the call from the event loop, at most timeoutMs
  // later, unless context is gone by then. The client must outlive the call.
  void PostLater(const char* path, const std::string& json, int timeoutMs, QObject* context,
                 std::function<void(const TCall&)> done);

  const std::string& Address() const { return address_; }
  // The fingerprint pinned for the server, which names it in the pupil's files; empty
  // before the first contact.
  std::string ServerFingerprint() const;

 private:
  QNetworkReply* Send(const char* path, const std::string& json, int timeoutMs,
                      std::shared_ptr<bool> changed);
  // The reply's body is taken up to limit bytes; a longer one is no reply.
  static TCall Received(QNetworkReply* reply, bool changed, size_t limit);

  struct TState;
  std::string address_;
  std::filesystem::path pinFile_;
  TState* state_;
};
