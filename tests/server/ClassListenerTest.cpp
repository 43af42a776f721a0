// SPDX-License-Identifier: GPL-3.0-or-later
// Who deletes a pupil's connection: the listener while the connection is its own (in
// its TLS handshake), the HTTP server once it is handed over, even after it has closed,
// since a verdict kept for the disk may still be written through it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <functional>
#include <memory>
#include <string>

#include "server/ServerIdentity.h"
#include "tests/common/ScratchDir.h"
#include "tools/quizclass/ClassListener.h"

namespace {

constexpr int kWaitMs = 5000;

// Runs the events until done says so or the wait is over; whether it did.
bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < kWaitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return done();
}

class ClassListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TServerIdentity identity;
    std::string error;
    ASSERT_TRUE(LoadOrMakeIdentity(scratch_.Path(), &identity, &error, {"127.0.0.1"})) << error;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(identity.CertificatePem)));
    tls.setPrivateKey(QSslKey(QByteArray::fromStdString(identity.KeyPem), QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    listener_ = std::make_unique<TClassListener>(tls, 100);
    ASSERT_TRUE(listener_->listen(QHostAddress::LocalHost));
    client_.setPeerVerifyMode(QSslSocket::VerifyNone);
  }

  TScratchDir scratch_;
  std::unique_ptr<TClassListener> listener_;
  QSslSocket client_;
};

TEST_F(ClassListenerTest, AConnectionHandedOverIsLeftToItsTakerWhenItCloses) {
  client_.connectToHostEncrypted("127.0.0.1", listener_->serverPort());
  ASSERT_TRUE(RunUntil([&] { return listener_->hasPendingConnections(); }))
      << "the handshake did not end";
  const QPointer<QTcpSocket> taken = listener_->nextPendingConnection();
  ASSERT_TRUE(taken);
  client_.abort();
  RunUntil([&] { return !taken || taken->state() == QAbstractSocket::UnconnectedState; });
  EXPECT_TRUE(taken) << "the listener deleted a connection the HTTP server holds";
  EXPECT_EQ(listener_->Connections(), 1);
  delete taken.data();
  EXPECT_EQ(listener_->Connections(), 0);
}

TEST_F(ClassListenerTest, AConnectionClosedInItsHandshakeIsDeletedByTheListener) {
  client_.connectToHost("127.0.0.1", listener_->serverPort());
  ASSERT_TRUE(RunUntil([&] { return listener_->Connections() == 1; }));
  client_.abort();
  EXPECT_TRUE(RunUntil([&] { return listener_->Connections() == 0; }))
      << "a connection that never got through its handshake was kept";
  EXPECT_FALSE(listener_->hasPendingConnections());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
