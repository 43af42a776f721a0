// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

// One quizclass process serving a kit on 127.0.0.1, with a teacher's home of its own
// (where it keeps its certificate and class code). Killed with the object.
class TClassServerProcess {
 public:
  // Waits at most ten seconds for the server to say where it listens; Address stays
  // empty when it did not. Port 0: any free port. Options go before the kit.
  TClassServerProcess(const std::filesystem::path& kit, const std::filesystem::path& home,
                      int port = 0, const QStringList& options = {});
  ~TClassServerProcess();
  TClassServerProcess(const TClassServerProcess&) = delete;
  TClassServerProcess& operator=(const TClassServerProcess&) = delete;

  void Kill();
  // Types a line into the server's terminal, as the teacher does, and waits at most five
  // seconds for the output to hold answer; what it printed after the line.
  std::string Type(const std::string& line, const std::string& answer);
  pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }

  std::string Address;  // "127.0.0.1:PORT"
  std::string Code;     // the class code
  int Port = 0;

 private:
  QProcess process_;
  QString output_;
};
