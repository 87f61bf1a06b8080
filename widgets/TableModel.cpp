/*
 * Shows a TTable through Qt's item model: row counts and cells are read from the table when the
 * view asks, each cell decoded by itself for display, and an edited caption is written back as
 * UTF-8. The model registers itself as the table's observer when built and unregisters when
 * destroyed. The table's notifications become Qt's begin and end calls for resets and inserts,
 * which come in pairs, and dataChanged for changed rows. The column count comes from the captions
 * given to SetColumnCaptions, not from the table.
 */
#include "widgets/TableModel.h"

#include <QStringDecoder>
#include <limits>

QString CellText(std::string_view bytes) {
  // A fresh, stateless decoder per cell: a character cut at a field boundary
  // shows as a replacement character instead of vanishing or swallowing the
  // next cell, and a leading byte-order mark stays visible.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

TTableModel::TTableModel(TTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  table_.SetObserver(this);
}

TTableModel::~TTableModel() { table_.SetObserver(nullptr); }

void TTableModel::SetColumnCaptions(const QStringList& captions) {
  beginResetModel();
  captions_ = captions;
  endResetModel();
}

int TTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const std::int64_t count = table_.Count();
  // Qt counts rows in int, so a larger count is clamped to int's maximum.
  return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(count);
}

int TTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant TTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Any other role, such as decoration or tooltip, gets an empty value.
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole) return {};
  return CellText(table_.CellOrEmpty(index.row(), index.column()));
}

bool TTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only column 0, the caption, can be edited, and only while editing is switched on.
  if (!index.isValid() || role != Qt::EditRole || index.column() != 0 || !captionEditable_) {
    return false;
  }
  const QString text = value.toString();
  // An editor closed without a change keeps the caption's bytes, even those
  // that are not UTF-8.
  if (text == CellText(table_.Caption(index.row()))) return true;
  // A changed caption is stored as the UTF-8 of the edited text.
  const QByteArray bytes = text.toUtf8();
  table_.SetCaption(index.row(), std::string_view(bytes.constData(), bytes.size()));
  return true;
}

Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (captionEditable_ && index.column() == 0) result |= Qt::ItemIsEditable;
  return result;
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= captions_.size()) return {};
  return captions_[section];
}

void TTableModel::TableAboutToReset() { beginResetModel(); }
void TTableModel::TableReset() { endResetModel(); }
void TTableModel::RowsAboutToBeAppended(std::int64_t first, std::int64_t last) {
  beginInsertRows({}, static_cast<int>(first), static_cast<int>(last));
}
void TTableModel::RowsAppended() { endInsertRows(); }
void TTableModel::CellsChanged(std::int64_t firstRow, std::int64_t lastRow) {
  // With no columns there is no index to report. Otherwise the changed rows are marked across
  // their full width: rows 5..7 with 3 captions give (5,0) to (7,2).
  if (captions_.isEmpty()) return;
  emit dataChanged(index(static_cast<int>(firstRow), 0),
                   index(static_cast<int>(lastRow), static_cast<int>(captions_.size()) - 1));
}
