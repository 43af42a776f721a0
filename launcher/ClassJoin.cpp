// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/ClassJoin.h"

#include <QInputDialog>
#include <QLineEdit>

#include "kit/class/ClassJson.h"
#include "kit/class/ClassRoutes.h"

namespace {

// Takes a pupil through a class server step by step, each request waiting for its reply. LoadTests
// repeats the code prompt until the server accepts a code or the attempt ends, and Join then
// enters the chosen test with the same client and code. Join never asks for the code, so LoadTests
// has to succeed first.
constexpr int kCallTimeoutMs = 5000;
constexpr char kCodeCaption[] = "Компьютерные тесты";
constexpr char kCodeLabel[] = "Код класса (его называет учитель):";

}  // namespace

TClassJoin::TClassJoin(std::string address) : client_(std::move(address), PinFilePath()) {}

bool TClassJoin::LoadTests(QWidget* parent, std::vector<TClassTest>* tests, QString* failure) {
  QString label = QString::fromUtf8(kCodeLabel);
  for (;;) {
    // A code kept from an earlier call is sent without a prompt.
    if (code_.empty()) {
      bool ok = false;
      const QString code = QInputDialog::getText(parent, QString::fromUtf8(kCodeCaption), label,
                                                 QLineEdit::Normal, QString(), &ok);
      // The failure text is not touched here, so the caller has to pass it in empty to tell a
      // cancel from an error.
      if (!ok) return false;
      code_ = code.trimmed().toStdString();
    }
    const TCall call = client_.Post(kRouteTests, TestsRequestJson(code_), kCallTimeoutMs);
    if (call.Result == TCallResult::Refused && call.Refusal.Refusal == TRefusal::WrongCode) {
      // Clearing the code is what makes the next turn of the loop ask again, now with the server's
      // message above the label.
      code_.clear();
      label = QString::fromStdString(call.Refusal.Message) + "\n" + QString::fromUtf8(kCodeLabel);
      continue;
    }
    TTestsReply reply;
    if (call.Result != TCallResult::Ok || !ParseTestsReply(call.Body, &reply)) {
      *failure = ReplyFailureText(call, Address());
      return false;
    }
    *tests = std::move(reply.Tests);
    return true;
  }
}

bool TClassJoin::Join(QWidget* parent, const TClassTest& test, TPupil* last,
                      TEnvironment* environment, QString* failure) {
  TPupilDialog dialog(QString::fromStdString(test.Title), last->Class, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  *last = dialog.Pupil();
  // The caller's pupil is already updated at this point, so the typed name and class are kept even
  // when the request fails.
  const TJoinRequest request{code_, last->Name.toStdString(), last->Class.toStdString(), test.Id};
  const TCall call = client_.Post(kRouteJoin, JoinRequestJson(request), kCallTimeoutMs);
  TJoinReply reply;
  if (call.Result != TCallResult::Ok || !ParseJoinReply(call.Body, &reply)) {
    *failure = ReplyFailureText(call, Address());
    return false;
  }
  *environment = {{kClassServerVariable, Address()}, {kClassTokenVariable, reply.Token}};
  return true;
}
