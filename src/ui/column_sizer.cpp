#include "ui/column_sizer.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "ui/stored_rows_model.h"

namespace ft {

namespace {

// Room for the cell's margins and the eliding dots.
constexpr int CELL_PADDING = 18;
// Longer texts are wider than max_width anyway; measuring them whole would cost time.
constexpr int MEASURED_CHARACTERS = 120;

}  // namespace

ColumnSizer::ColumnSizer(QTableView* table, StoredRowsModel* rows) : QObject(table), table_(table), rows_(rows) {
  QHeaderView* header = table->horizontalHeader();
  connect(header, &QHeaderView::sectionResized, this, [this](int column) {
    if (!sizing_) sized_by_operator_.insert(column);
  });
  connect(rows, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { fit_rows(first, last, !fitted_); });
  // Rows read anew, sorted or filtered: the rows now on top.
  connect(rows, &QAbstractItemModel::modelReset, this, [this] {
    if (rows_->rowCount() > 0) fit_rows(0, rows_->rowCount() - 1, !fitted_);
  });
  connect(rows, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
            fit_rows(top_left.row(), bottom_right.row(), false);
          });
}

void ColumnSizer::fit_rows(int first, int last, bool may_shrink) {
  const int sample_end = std::min(last, first + SAMPLE_ROWS - 1);
  QHeaderView* header = table_->horizontalHeader();
  // The last column stretches over the rest of the table.
  const int sized_columns = rows_->columnCount() - 1;
  sizing_ = true;
  for (int column = 0; column < sized_columns; ++column) {
    if (sized_by_operator_.contains(column)) continue;
    int needed = header->sectionSizeHint(column);
    for (int row = first; row <= sample_end; ++row) needed = std::max(needed, text_width(row, column));
    const int width = std::min(needed, MAX_WIDTH);
    if (may_shrink || width > header->sectionSize(column)) header->resizeSection(column, width);
  }
  sizing_ = false;
  fitted_ = true;
}

int ColumnSizer::text_width(int row, int column) const {
  const std::string_view cell = rows_->cell(row, column);
  const QString text =
      QString::fromUtf8(cell.data(), qsizetype(std::min<size_t>(cell.size(), MEASURED_CHARACTERS * 4)));
  return table_->fontMetrics().horizontalAdvance(text.left(MEASURED_CHARACTERS)) + CELL_PADDING;
}

}  // namespace ft
