// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "live/LiveServer.h"
#include "tests/common/ScratchDir.h"
#include "tests/live/SimulatedClass.h"

constexpr char kTeacherKey[] = "0123456789abcdef0123456789abcdef";

// Runs the event loop until done() or the wait is over; done()'s last answer.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds wait = std::chrono::seconds(5));

struct THttpReply {
  int Status = 0;                            // 0: no reply in time
  std::map<QByteArray, QByteArray> Headers;  // names in lower case
  QByteArray Body;
};

// One HTTP/1.1 request to 127.0.0.1:port, answered within five seconds.
THttpReply HttpRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                       const QList<std::pair<QByteArray, QByteArray>>& headers = {},
                       const QByteArray& body = {});

// A class of simulated pupils watched by a live server on loopback with a known key.
struct TLiveClass {
  explicit TLiveClass(int pupils, std::vector<std::string> names = {});
  quint16 Port() const {
    return static_cast<quint16>(Url.section(':', 2).section('/', 0, 0).toUInt());
  }

  TScratchDir Journal;
  TSimulatedClass Class;
  TLiveServer Live;
  QString Url;  // the page on loopback
};
