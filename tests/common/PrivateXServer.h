// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

// An X server of the test's own (Xvfb, 1024 x 768), to be killed under the programs on
// it. Display() is empty when it did not start.
class TPrivateXServer {
 public:
  TPrivateXServer();
  ~TPrivateXServer() { Kill(); }
  TPrivateXServer(const TPrivateXServer&) = delete;
  TPrivateXServer& operator=(const TPrivateXServer&) = delete;

  const std::string& Display() const { return display_; }
  // SIGTERM: the server goes as abruptly for its clients, and takes its lock file along.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
};
