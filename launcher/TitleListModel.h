// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"

// The rows of the launcher's list: the catalogue's titles, kept as its bytes and
// decoded only when a row is shown, so that a catalogue of thousands of tests opens
// about as fast as one of a few. Knows nothing of the bank file names.
class TTitleListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TTitleListModel(QObject* parent = nullptr);

  // Replaces every row by the titles, which are in the given encoding.
  void SetTitles(std::vector<std::string> titles, TTextEncoding encoding);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The decoded title for the display role; nothing for other roles or bad rows.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::string> titles_;
  TTextEncoding encoding_ = TTextEncoding::Cp1251;
};
