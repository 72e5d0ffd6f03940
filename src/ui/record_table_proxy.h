#pragma once
// The order and the filter a result table is shown in. Both read the cells straight from the
// RecordTableModel, so sorting or filtering 100,000 rows makes no text copies; what is stored,
// and what an export reads from the model, never changes.
#include <QSortFilterProxyModel>
#include <string>

namespace ft {

class RecordTableModel;

class RecordTableProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit RecordTableProxy(RecordTableModel* rows, QObject* parent = nullptr);

  // Shows only rows with a cell containing the text, letters in either case; empty shows all.
  void set_filter_text(const QString& text);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  bool row_contains(int source_row) const;

  RecordTableModel* rows_;
  QString filter_text_;
  std::string filter_utf8_;  // lowered when ASCII
  bool filter_is_ascii_ = true;
};

}  // namespace ft
