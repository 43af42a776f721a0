// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/common/HeadlessChromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Drives a chromium child process with DevTools messages, JSON ended by a zero byte, over two
// pipes. The constructor forks the browser, creates a page and attaches to it; the session id it
// gets back goes into each later page command. Open(), Evaluate() and Screenshot() go through
// Call(), which sends one message and reads with Receive() until the reply with its id arrives.
// Receive() keeps surplus bytes in buffer_ for the next call, and failures leave their reason in
// error_.
constexpr auto kStartWait = std::chrono::seconds(30);
constexpr auto kExitWait = std::chrono::seconds(5);
constexpr int kIdleMilliseconds = 5;

}  // namespace

// An empty path fails the access check too, so a build without chromium reports false.
bool THeadlessChromium::Installed() { return access(kPath, X_OK) == 0; }

THeadlessChromium::THeadlessChromium(const std::filesystem::path& profileDir, int width,
                                     int height) {
  // A browser that ends early must be an error here, not the end of the test.
  signal(SIGPIPE, SIG_IGN);
  // The pipe's ends as chromium wants them: it reads fd 3 and writes fd 4.
  int in[2];
  int out[2];
  // Close-on-exec keeps these original descriptors out of chromium and of any other program the
  // test starts.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  const std::string profile = "--user-data-dir=" + profileDir.string();
  const std::string size = "--window-size=" + std::to_string(width) + "," + std::to_string(height);
  pid_ = fork();
  if (pid_ == 0) {
    // Out of the way first: the pipe's own numbers may be 3 or 4.
    const int reads = fcntl(in[0], F_DUPFD, 10);
    const int writes = fcntl(out[1], F_DUPFD, 10);
    // dup2 leaves close-on-exec off the new descriptor, so 3 and 4 survive the execv.
    dup2(reads, 3);
    dup2(writes, 4);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<const char*> argv = {kPath,
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--ignore-certificate-errors",
                                     "--remote-debugging-pipe",
                                     profile.c_str(),
                                     size.c_str(),
                                     "about:blank",
                                     nullptr};
    execv(kPath, const_cast<char* const*>(argv.data()));
    // Reached only when execv fails. _exit skips the exit handlers and the flushing of buffers
    // copied from the test process; the parent then notices the closed pipe.
    _exit(127);
  }
  // The parent must drop the child's ends: while it held the write end itself, read() would never
  // report that chromium has ended.
  close(in[0]);
  close(out[1]);
  toBrowser_ = in[1];
  fromBrowser_ = out[0];
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  // There is no page session yet, so this call and the next address the browser itself. With
  // flatten, page messages share the same pipe and are told apart by their sessionId.
  const QJsonObject target =
      Call("Target.createTarget", {{"url", "about:blank"}}, kStartWait, false);
  const QString targetId = target["result"].toObject()["targetId"].toString();
  const QJsonObject attached =
      Call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, kStartWait, false);
  session_ = attached["result"].toObject()["sessionId"].toString();
  if (session_.isEmpty()) {
    // Keeps the more exact reason if a call above has already recorded one.
    if (error_.empty()) error_ = "no page session";
    return;
  }
  // Page events, among them the load event Open() waits for, are sent only once this is enabled.
  Call("Page.enable", {}, kStartWait);
}

// Asks chromium to close, gives it five seconds, then kills it. The waitpid calls also reap the
// child, so no zombie is left. The reading end is closed last, so chromium can still write while
// it shuts down.
THeadlessChromium::~THeadlessChromium() {
  if (toBrowser_ >= 0) {
    Send(QJsonObject{{"id", nextId_++}, {"method", "Browser.close"}});
    close(toBrowser_);
  }
  if (pid_ > 0) {
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (fromBrowser_ >= 0) close(fromBrowser_);
}

bool THeadlessChromium::Send(const QJsonObject& message) {
  QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
  bytes.append('\0');
  // A pipe may take only part of a long message, so the rest is sent in further writes.
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = write(toBrowser_, bytes.constData() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "chromium closed its pipe";
      return false;
    }
    done += n;
  }
  return true;
}

// Hands out one message at a time. One read can bring several messages or part of one, so buffer_
// is searched for a zero byte before the pipe is read again, and the deadline matters only when no
// whole message is waiting.
bool THeadlessChromium::Receive(std::chrono::steady_clock::time_point deadline,
                                QJsonObject* message) {
  for (;;) {
    const qsizetype end = buffer_.indexOf('\0');
    if (end >= 0) {
      *message = QJsonDocument::fromJson(buffer_.left(end)).object();
      buffer_.remove(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error_ = "chromium did not answer in time";
      return false;
    }
    pollfd fd{fromBrowser_, POLLIN, 0};
    if (idle_) idle_();
    // With an idle callback poll sleeps at most 5 ms, so a page served from this thread keeps
    // getting its answers; otherwise it sleeps for all the time left.
    const int ready =
        poll(&fd, 1, idle_ ? std::min<int>(kIdleMilliseconds, left.count()) : left.count());
    if (ready < 0 && errno == EINTR) continue;
    // Nothing came in this slice; the top of the loop checks the deadline again.
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "chromium ended";
      return false;
    }
    buffer_.append(chunk, n);
  }
}

// Other messages read while waiting are dropped, apart from noting the load event. If call 7 timed
// out and its reply comes during call 8, the id check skips it.
QJsonObject THeadlessChromium::Call(const QString& method, const QJsonObject& params,
                                    std::chrono::milliseconds wait, bool inPage) {
  if (toBrowser_ < 0 || (inPage && session_.isEmpty())) return {};
  const int id = nextId_++;
  QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
  if (inPage) message["sessionId"] = session_;
  if (!Send(message)) return {};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  QJsonObject reply;
  while (Receive(deadline, &reply)) {
    // The load event can arrive before the reply to Page.navigate; if it were dropped here, Open()
    // would wait for it in vain.
    if (reply["method"].toString() == "Page.loadEventFired") loaded_ = true;
    // Events carry no id and read as 0, which matches no call because ids start at 1.
    if (reply["id"].toInt() != id) continue;
    if (reply.contains("error")) {
      error_ = method.toStdString() + ": " +
               reply["error"].toObject()["message"].toString().toStdString();
      return {};
    }
    return reply;
  }
  return {};
}

bool THeadlessChromium::Open(const std::string& url, std::chrono::milliseconds wait) {
  // Cleared before navigating, since Call() may already set it; a flag left from the last page
  // would end the wait too soon.
  loaded_ = false;
  const QJsonObject reply = Call("Page.navigate", {{"url", QString::fromStdString(url)}}, wait);
  if (reply.isEmpty()) return false;
  // A failed navigation, such as a refused connection, is still a normal reply; only errorText
  // shows it.
  const QString failed = reply["result"].toObject()["errorText"].toString();
  if (!failed.isEmpty()) {
    error_ = url + ": " + failed.toStdString();
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  QJsonObject event;
  while (!loaded_ && Receive(deadline, &event)) {
    if (event["method"].toString() == "Page.loadEventFired") loaded_ = true;
  }
  return loaded_;
}

QJsonValue THeadlessChromium::Evaluate(const std::string& script, std::chrono::milliseconds wait) {
  const QJsonObject reply = Call("Runtime.evaluate",
                                 {{"expression", QString::fromStdString(script)},
                                  {"returnByValue", true},
                                  {"awaitPromise", true}},
                                 wait);
  const QJsonObject result = reply["result"].toObject();
  // A script that throws also gets a normal reply, so the exception has to be looked for inside
  // the result.
  if (result.contains("exceptionDetails")) {
    error_ =
        script + ": " + QJsonDocument(result["exceptionDetails"].toObject()).toJson().toStdString();
    return QJsonValue(QJsonValue::Undefined);
  }
  return result["result"].toObject()["value"];
}

bool THeadlessChromium::WaitFor(const std::string& script, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    // toBool() is true only for a JSON true, so the script must give a boolean: a count of 1 or a
    // text is taken as not yet. A script that throws is simply tried again.
    if (Evaluate(script).toBool()) return true;
    // The sleep below does not pass through Receive(), so the callback needs a turn here as well.
    if (idle_) idle_();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMilliseconds));
  }
  return false;
}

QByteArray THeadlessChromium::Screenshot() {
  const QJsonObject reply = Call("Page.captureScreenshot", {{"format", "png"}}, kStartWait);
  // The PNG travels as base64 text in the JSON; a failed call leaves that text empty, and so the
  // result.
  return QByteArray::fromBase64(reply["result"].toObject()["data"].toString().toLatin1());
}
