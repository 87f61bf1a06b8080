#pragma once
// Shows a TTable in a view: column 0 is the caption, column n + 1 sub-item n.
// Cells are decoded for display only, each on its own, so a byte that is not
// UTF-8 shows as a replacement character and is still saved as it came.

#include <QAbstractTableModel>
#include <QStringList>
#include <string_view>

#include "toolkit/Table.h"

QString CellText(std::string_view bytes);

class TTableModel : public QAbstractTableModel, private TTableObserver {
  Q_OBJECT
 public:
  TTableModel(TTable& table, QObject* parent = nullptr);
  ~TTableModel() override;

  void SetColumnCaptions(const QStringList& captions);
  // Whether the operator may edit a row's caption in place.
  void SetCaptionEditable(bool editable) { captionEditable_ = editable; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void TableAboutToReset() override;
  void TableReset() override;
  void RowsAboutToBeAppended(std::int64_t first, std::int64_t last) override;
  void RowsAppended() override;
  void CellsChanged(std::int64_t firstRow, std::int64_t lastRow) override;

  TTable& table_;
  QStringList captions_;
  bool captionEditable_ = false;
};
