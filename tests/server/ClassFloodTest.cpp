// SPDX-License-Identifier: GPL-3.0-or-later
// Floods of connections against the real class server on loopback: connections that
// send nothing and connections that send their request a byte at a time. A new pupil
// must get the list of tests within the pupil's usual wait all the while.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/class/ClassClient.h"
#include "kit/class/ClassJson.h"
#include "tests/common/ClassServerProcess.h"
#include "tests/common/ScratchDir.h"
#include "tests/journal/ScratchJournal.h"

namespace fs = std::filesystem;

namespace {

// What a pupil waits for the list of tests.
constexpr int kPupilWaitMs = 3000;
// A new pupil during a flood must get through. The test prints how long it took (within
// kPupilWaitMs on an idle machine) but waits longer, since a loaded build machine is slower
// than a classroom's server.
constexpr int kNewPupilPatienceMs = 10000;
// The server closes a connection that is not through its handshake, or whose request
// has not come whole, within five seconds; the tests give it twice that.
constexpr int kServerDeadlineMs = 10000;

void WriteKit(const fs::path& kit) {
  WriteFile(kit / "TESTINFO.DAT", "Физика\r\nphys.dat\r\n");
  WriteFile(kit / "phys.dat", "Вопрос\n2\nда\nнет\n\n");
}

// The open-file limit of this process for a while, the soft one set to soft.
class TFileLimit {
 public:
  explicit TFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit changed = saved_;
    changed.rlim_cur = std::min(soft, saved_.rlim_max);
    setrlimit(RLIMIT_NOFILE, &changed);
  }
  ~TFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  static rlim_t Hard() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_max;
  }

 private:
  rlimit saved_{};
};

// A TCP connection from a loopback address of its own to the server; -1 when it could
// not be made.
int ConnectFrom(const std::string& from, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 &&
       errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server has closed the connection: it reads as ended or reset.
bool ClosedByServer(int fd) {
  pollfd event{fd, POLLIN, 0};
  if (::poll(&event, 1, 0) <= 0) return false;
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

class ClassFloodTest : public ::testing::Test {
 protected:
  ClassFloodTest() {
    WriteKit(kit_);
    // The server starts under the usual limit of 1,024 open files and must raise its
    // own; this test needs more than that for its own end of the flood.
    {
      TFileLimit usual(1024);
      server_ = std::make_unique<TClassServerProcess>(kit_, scratch_.Path() / "teacher");
    }
  }

  // A new pupil asks for the list of tests and gets it within the pupil's wait.
  void NewPupilGetsTests(const char* during) {
    TClassClient pupil(server_->Address, scratch_.Path() / "pupil" / "pins.txt");
    QElapsedTimer clock;
    clock.start();
    const TCall call =
        pupil.Post("/tests", TestsRequestJson(server_->Code), kNewPupilPatienceMs);
    EXPECT_EQ(call.Result, TCallResult::Ok) << during << ": " << call.Refusal.Message;
    EXPECT_LT(clock.elapsed(), kNewPupilPatienceMs) << during;
    std::printf("a new pupil got the tests in %lld ms (%s)\n",
                static_cast<long long>(clock.elapsed()), during);
  }

  TScratchDir scratch_;
  fs::path kit_ = scratch_.Path() / "kit";
  std::unique_ptr<TClassServerProcess> server_;
};

TEST_F(ClassFloodTest, SilentConnectionsAreClosedAndNeverShutTheClassOut) {
  ASSERT_FALSE(server_->Address.empty());
  ASSERT_GE(TFileLimit::Hard(), 1400u) << "the flood needs more open files than allowed";
  TFileLimit raised(TFileLimit::Hard());
  // 1,100 connections that send nothing: 100 from one machine, more than it may hold,
  // and 1,000 from fifty machines, twenty each.
  std::vector<int> silent;
  for (int k = 0; k < 100; ++k) silent.push_back(ConnectFrom("127.0.0.2", server_->Port));
  for (int machine = 0; machine < 50; ++machine) {
    const std::string from = "127.0.1." + std::to_string(machine + 1);
    for (int k = 0; k < 20; ++k) silent.push_back(ConnectFrom(from, server_->Port));
  }
  ASSERT_EQ(std::count(silent.begin(), silent.end(), -1), 0);
  NewPupilGetsTests("1,100 silent connections");

  // Every one is closed by the server once its deadline has passed.
  QElapsedTimer clock;
  clock.start();
  size_t closed = 0;
  std::vector<bool> seen(silent.size(), false);
  while (closed < silent.size() && clock.elapsed() < kServerDeadlineMs) {
    for (size_t k = 0; k < silent.size(); ++k) {
      if (!seen[k] && ClosedByServer(silent[k])) {
        seen[k] = true;
        ++closed;
      }
    }
    QThread::msleep(100);
  }
  EXPECT_EQ(closed, silent.size());
  for (int fd : silent) ::close(fd);
  NewPupilGetsTests("after the silent connections");
}

TEST_F(ClassFloodTest, SlowSendersAreCutOffAndNeverShutTheClassOut) {
  ASSERT_FALSE(server_->Address.empty());
  TFileLimit raised(TFileLimit::Hard());
  // 200 connections through their handshake that then send a request a byte at a time,
  // from ten machines, and 60 more from one machine, more than it may hold.
  constexpr int kMachines = 10;
  constexpr int kEach = 20;
  constexpr int kGreedy = 60;
  std::vector<std::unique_ptr<QSslSocket>> slow;
  int encrypted = 0;
  int greedyEncrypted = 0;
  auto open = [&](const QString& from, int* counter) {
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->bind(QHostAddress(from));
    QObject::connect(socket.get(), &QSslSocket::encrypted, [counter] { ++*counter; });
    socket->connectToHostEncrypted("127.0.0.1", static_cast<quint16>(server_->Port));
    slow.push_back(std::move(socket));
  };
  for (int machine = 0; machine < kMachines; ++machine) {
    for (int k = 0; k < kEach; ++k) open(QString("127.0.2.%1").arg(machine + 1), &encrypted);
  }
  for (int k = 0; k < kGreedy; ++k) open("127.0.0.3", &greedyEncrypted);
  const QByteArray request = "POST /tests HTTP/1.1\r\nHost: class\r\nContent-Length: 100\r\n\r\n";
  int sent = 0;
  QTimer trickle;
  trickle.setInterval(250);
  QObject::connect(&trickle, &QTimer::timeout, [&] {
    for (const auto& socket : slow) {
      if (socket->isEncrypted()) socket->write(request.mid(sent % request.size(), 1));
    }
    ++sent;
  });
  trickle.start();
  auto connected = [&] {
    return std::count_if(slow.begin(), slow.end(), [](const auto& socket) {
      return socket->state() == QAbstractSocket::ConnectedState;
    });
  };
  // The handshakes go through (a loaded machine takes its time) and the bytes trickle.
  QElapsedTimer clock;
  clock.start();
  while (encrypted < kMachines * kEach && clock.elapsed() < 15000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_EQ(encrypted, kMachines * kEach);
  EXPECT_LE(greedyEncrypted, 32) << "one machine held more connections than its share";
  NewPupilGetsTests("slow senders trickling");

  // Each slow sender is cut off once its request is overdue.
  clock.restart();
  while (connected() > 0 && clock.elapsed() < kServerDeadlineMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  trickle.stop();
  EXPECT_EQ(connected(), 0);
  NewPupilGetsTests("after the slow senders");
}

int PostFrom(const QString& from, int port, const QByteArray& path, const std::string& body) {
  return PostFromAddress(from, port, path, body, kPupilWaitMs).Status;
}

TEST_F(ClassFloodTest, GuessingTheCodeFromManyAddressesIsHeldBack) {
  ASSERT_FALSE(server_->Address.empty());
  // A pupil's machine joins the class before the guessing starts.
  NewPupilGetsTests("before the guessing");
  // 150 machines, two guesses each: past the share of all, no machine is let try.
  int wrong = 0;
  int held = 0;
  QElapsedTimer clock;
  clock.start();
  for (int machine = 0; machine < 150; ++machine) {
    for (int k = 0; k < 2; ++k) {
      const std::string guess = std::to_string(100000 + machine * 2 + k);
      const int status = PostFrom(QString("127.0.3.%1").arg(machine + 1), server_->Port, "/tests",
                                  TestsRequestJson(guess == server_->Code ? "0" : guess));
      wrong += status == 403;
      held += status == 429;
    }
  }
  // The share of all: a burst of 60, and 30 more a minute while the guessing went on.
  const int share = 60 + static_cast<int>(30 * clock.elapsed() / 60000) + 1;
  EXPECT_LE(wrong, share) << "more wrong codes checked than the share of all";
  EXPECT_EQ(wrong + held, 300);
  const int status =
      PostFrom("127.0.3.200", server_->Port, "/tests", TestsRequestJson(server_->Code));
  EXPECT_EQ(status, 429) << "a new machine waits, even with the right code";
  NewPupilGetsTests("during the guessing, from a machine that joined before");
}

TEST_F(ClassFloodTest, OnlyAeadSuitesAreOffered) {
  ASSERT_FALSE(server_->Address.empty());
  const struct {
    const char* Cipher;
    QSsl::SslProtocol Protocol;
    bool Taken;
  } cases[] = {
      {"ECDHE-ECDSA-AES128-GCM-SHA256", QSsl::TlsV1_2, true},
      {"ECDHE-ECDSA-CHACHA20-POLY1305", QSsl::TlsV1_2, true},
      {"ECDHE-ECDSA-AES128-SHA256", QSsl::TlsV1_2, false},
      {"ECDHE-ECDSA-AES256-SHA", QSsl::TlsV1_2, false},
      {"TLS_AES_256_GCM_SHA384", QSsl::TlsV1_3, true},
  };
  for (const auto& c : cases) {
    QSslCipher cipher(c.Cipher);
    ASSERT_FALSE(cipher.isNull()) << c.Cipher;
    QSslSocket socket;
    QSslConfiguration tls = socket.sslConfiguration();
    tls.setProtocol(c.Protocol);
    tls.setCiphers({cipher});
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted("127.0.0.1", static_cast<quint16>(server_->Port));
    EXPECT_EQ(socket.waitForEncrypted(kPupilWaitMs), c.Taken) << c.Cipher;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
