// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/TitleListModel.h"

TTitleListModel::TTitleListModel(QObject* parent) : QAbstractListModel(parent) {}

// Titles and encoding change together inside the reset, so attached views drop their old rows and
// never decode new bytes with the old encoding.
void TTitleListModel::SetTitles(std::vector<std::string> titles, TTextEncoding encoding) {
  beginResetModel();
  titles_ = std::move(titles);
  encoding_ = encoding;
  endResetModel();
}

// A valid parent is itself a row, and rows of a flat list have no children.
int TTitleListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant TTitleListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 ||
      index.row() >= static_cast<int>(titles_.size())) {
    return {};
  }
  return QString::fromStdString(DecodeText(titles_[static_cast<size_t>(index.row())], encoding_));
}
