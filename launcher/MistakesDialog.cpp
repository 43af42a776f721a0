// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/MistakesDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "launcher/MistakesText.h"

namespace {

// Builds the whole window in the constructor: the heading and the text are formatted once from the
// reply, which is not kept, and the close button leads to reject().
constexpr char kCaption[] = "Мои ошибки";
constexpr char kCloseCaption[] = "Закрыть";
constexpr int kViewWidth = 520;
constexpr int kViewHeight = 360;
constexpr int kTextHeight = 15;

}  // namespace

TMistakesDialog::TMistakesDialog(const std::string& title, const TMistakesReply& reply,
                                 QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kCaption));
  // The dialog deletes itself once closed, by the button or Esc, so it must be created with new
  // and no pointer to it used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  HeadingLabel = new QLabel(QString::fromStdString(MistakesHeading(title, reply)), this);
  // A label guesses the format by default, and a title that looks like HTML would be rendered as
  // markup.
  HeadingLabel->setTextFormat(Qt::PlainText);
  HeadingLabel->setWordWrap(true);
  MistakesView = new QPlainTextEdit(this);
  MistakesView->setReadOnly(true);
  MistakesView->setPlainText(QString::fromStdString(MistakesText(reply)));
  MistakesView->setMinimumSize(kViewWidth, kViewHeight);
  QFont textFont = MistakesView->font();
  textFont.setPixelSize(kTextHeight);
  MistakesView->setFont(textFont);
  auto* buttons = new QDialogButtonBox(this);
  // RejectRole makes a click emit rejected(), which the connection below turns into closing.
  CloseButton = buttons->addButton(QString::fromUtf8(kCloseCaption), QDialogButtonBox::RejectRole);
  CloseButton->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(HeadingLabel);
  layout->addWidget(MistakesView);
  layout->addWidget(buttons);
  // Without this the text view, earlier in the tab order, would take the focus first.
  CloseButton->setFocus();
}
