// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The class server's requests and replies as bytes, for the benchmarks' pupils, which
// keep many connections on one thread and so cannot use the blocking client.

#include <QByteArray>
#include <string>

// A POST of a JSON body, as the pupil's client sends it.
QByteArray PostBytes(const QByteArray& path, const std::string& body);

// A reply read so far: whole once its headers and its Content-Length of body have come.
struct TRawHttpReply {
  bool Whole = false;
  bool Ok = false;    // status 200
  QByteArray Status;  // the three digits
  std::string Body;
};
TRawHttpReply ReadReply(const QByteArray& in);
