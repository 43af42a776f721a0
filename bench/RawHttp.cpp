// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/RawHttp.h"

// Builds a request and parses a reply purely in memory, without a socket: the caller sends,
// collects bytes and asks ReadReply again as more arrive.
QByteArray PostBytes(const QByteArray& path, const std::string& body) {
  return QByteArray("POST ") + path +
         " HTTP/1.1\r\nHost: class\r\nContent-Type: application/json\r\n"
         "Content-Length: " +
         QByteArray::number(static_cast<qsizetype>(body.size())) + "\r\n\r\n" +
         QByteArray::fromStdString(body);
}

TRawHttpReply ReadReply(const QByteArray& in) {
  TRawHttpReply reply;
  const qsizetype end = in.indexOf("\r\n\r\n");
  if (end < 0) return reply;
  const QByteArray head = in.left(end).toLower();
  const qsizetype at = head.indexOf("content-length:");
  const qsizetype length =
      at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
  // A 60-byte head with a Content-Length of 10 needs 60 + 4 + 10 = 74 bytes; with fewer, Whole
  // stays false.
  if (in.size() < end + 4 + length) return reply;
  reply.Whole = true;
  reply.Body = in.mid(end + 4, length).toStdString();
  reply.Ok = in.startsWith("HTTP/1.1 200");
  reply.Status = in.mid(9, 3);
  return reply;
}
