// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

// One POST of JSON to the server on 127.0.0.1 over a TLS connection of its own, from a
// loopback address of its own ("127.0.0.2"), as another machine of the class would send
// it. The reply's status (0 when none came within the wait) and body.
struct TRawReply {
  int Status = 0;
  std::string Body;
};
TRawReply PostFromAddress(const QString& from, int port, const QByteArray& path,
                          const std::string& body, int waitMs = 3000);
// The same for a GET.
TRawReply GetFromAddress(const QString& from, int port, const QByteArray& path, int waitMs = 3000);

// One quizclass process serving a kit on 127.0.0.1, with a teacher's home of its own
// (where it keeps its certificate and class code). Killed with the object.
class TClassServerProcess {
 public:
  // Waits at most ten seconds for the server to say where it listens; Address stays
  // empty when it did not. Port 0: any free port. Options go before the kit. With a
  // launcher, the server is started as its last arguments (unshare, sh -c, ...), which
  // must end by exec'ing it, so Pid() stays the server's.
  TClassServerProcess(const std::filesystem::path& kit, const std::filesystem::path& home,
                      int port = 0, const QStringList& options = {},
                      const QStringList& launcher = {});
  ~TClassServerProcess();
  TClassServerProcess(const TClassServerProcess&) = delete;
  TClassServerProcess& operator=(const TClassServerProcess&) = delete;

  void Kill();
  // Types a line into the server's terminal, as the teacher does, and waits at most five
  // seconds for the output to hold answer; what it printed after the line.
  std::string Type(const std::string& line, const std::string& answer);
  pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }
  // Everything the server printed, once it holds text or five seconds have passed.
  std::string WaitFor(const std::string& text);
  // The teacher key the server printed; empty when it printed none within five seconds.
  std::string TeacherKey();
  // The rest of the first line of output that begins with start, waiting at most five
  // seconds for it; empty when none came.
  std::string LineAfter(const std::string& start);
  // Sends the signal and waits at most ten seconds for the server to end; true when it
  // ended by itself with exit code 0 (as a SIGTERM should end it).
  bool StopWith(int signal);

  std::string Address;  // "127.0.0.1:PORT"
  std::string Code;     // the class code
  int Port = 0;

 private:
  // Reads the server's output until done says so, the server has ended, or the time is
  // up; whether done said so.
  bool ReadUntil(const std::function<bool()>& done, int milliseconds);

  QProcess process_;
  QString output_;
};

// Whether a server can be given a small disk of its own: root, and mount namespaces.
bool CanMountSmallDisk();
// The launcher (see TClassServerProcess) of a server in a private mount namespace with a
// small tmpfs over the kit's journal; a test fills the disk through the server's own view
// of it, /proc/PID/root/JOURNAL.
QStringList OnSmallDisk(const std::filesystem::path& journal);
// Fills the file system of path with a file of that name: how many bytes went in.
size_t FillDisk(const std::filesystem::path& filler);
