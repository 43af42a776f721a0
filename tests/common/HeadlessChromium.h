// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// Debian's chromium, headless, driven through its DevTools pipe (no port is opened):
// one page, opened, scripted and photographed by a test. Every wait is bounded; a call
// that times out or fails returns an empty value and says why in Error().
class THeadlessChromium {
 public:
  static constexpr char kPath[] = QUIZKIT_CHROMIUM_PATH;  // empty where none was found
  static bool Installed();

  // Starts chromium with a fresh profile in profileDir and a page of this size.
  THeadlessChromium(const std::filesystem::path& profileDir, int width, int height);
  ~THeadlessChromium();
  THeadlessChromium(const THeadlessChromium&) = delete;
  THeadlessChromium& operator=(const THeadlessChromium&) = delete;

  // Opens the address and waits for the page's load event.
  bool Open(const std::string& url, std::chrono::milliseconds wait = std::chrono::seconds(20));
  // The value of a script run in the page (promises awaited); undefined on failure.
  QJsonValue Evaluate(const std::string& script,
                      std::chrono::milliseconds wait = std::chrono::seconds(10));
  // Runs the script until it gives true, or the wait is over; false then.
  bool WaitFor(const std::string& script, std::chrono::milliseconds wait);
  // The page as PNG bytes; empty on failure.
  QByteArray Screenshot();

  const std::string& Error() const { return error_; }
  // Called every few milliseconds while waiting for chromium: a test serving the page
  // from its own thread runs its event loop here.
  void SetIdle(std::function<void()> idle) { idle_ = std::move(idle); }

 private:
  QJsonObject Call(const QString& method, const QJsonObject& params, std::chrono::milliseconds wait,
                   bool inPage = true);
  bool Send(const QJsonObject& message);
  bool Receive(std::chrono::steady_clock::time_point deadline, QJsonObject* message);

  pid_t pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  QByteArray buffer_;
  QString session_;
  int nextId_ = 1;
  bool loaded_ = false;
  std::string error_;
  std::function<void()> idle_;
};
