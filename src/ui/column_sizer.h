#pragma once
// Sizes a result table's columns to their texts as rows arrive, measuring only a bounded sample
// of each batch so that 100,000 loaded rows cost no more than a few. A table that was empty fits
// its columns to the first rows it shows; later rows only widen them, up to a maximum, so the columns do
// not jump while a job runs. A column the operator has resized keeps the width it was given.
#include <QObject>
#include <QSet>

class QTableView;

namespace ft {

class StoredRowsModel;

class ColumnSizer : public QObject {
  Q_OBJECT
 public:
  static constexpr int MAX_WIDTH = 360;
  static constexpr int SAMPLE_ROWS = 64;

  ColumnSizer(QTableView* table, StoredRowsModel* rows);

 private:
  void fit_rows(int first, int last, bool may_shrink);
  int text_width(int row, int column) const;

  QTableView* table_;
  StoredRowsModel* rows_;
  QSet<int> sized_by_operator_;
  bool sizing_ = false;
  bool fitted_ = false;  // the columns have been fitted to rows once
};

}  // namespace ft
