// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PictureButton.h"

#include <QPainter>

#include "platform/ButtonColors.h"

// Shows one of two pictures centred on a framed, filled face and turns Qt's clicked signal into
// CommandClicked with the stored number.
TPictureButton::TPictureButton(int command, const QImage& upFace, const QImage& pressedFace,
                               QWidget* parent)
    : QAbstractButton(parent), command_(command), upFace_(upFace), pressedFace_(pressedFace) {
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { emit CommandClicked(command_); });
}

void TPictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(kButtonFaceColor));
  painter.setPen(QColor(kButtonFrameColor));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so both shrink by
  // one to keep it inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QImage& face = isDown() ? pressedFace_ : upFace_;
  painter.drawImage((width() - face.width()) / 2, (height() - face.height()) / 2, face);
}
