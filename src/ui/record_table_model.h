#pragma once
// A result table's rows, their cells held back to back in large shared blocks, so that 100,000
// rows stay small and a cell's QString is made only when the view asks for it.
// Rows may be looked up by key columns through a hash index, so that updating a row in place
// does not scan the table. Cells are read-only: the rows are what was stored and what is exported.
#include <QAbstractTableModel>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "store/database.h"
#include "ui/row_key_index.h"
#include "ui/text_arena.h"

namespace ft {

struct TableColumn {
  const char* header;
  const char* field;
};

class RecordTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using Cells = std::vector<std::string>;  // one row, in column order

  // Without key columns every added row is appended.
  RecordTableModel(std::vector<TableColumn> columns, std::vector<int> key_columns, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The cells a record fills: each column's field as text, empty when the record lacks it.
  Cells cells_of(const Record& record) const;
  // Stored records, which come newest first, added oldest first in one batch.
  void add_records_oldest_first(const std::vector<Record>& newest_first);
  // The table's stored rows read straight from the store, oldest first, placed like add_rows in
  // one batch; only the columns shown are read. Returns the number of stored rows read. When the
  // store fails, the rows read so far are dropped and the error passes on.
  std::size_t load_stored_rows(const Database& db, StoredTable table);
  // Each row replaces the first row, from the top, whose key cells hold the same texts, or is
  // appended at the bottom; one batch is one insertion for the views.
  void add_rows(const std::vector<Cells>& rows);
  // The first row whose key cells equal those of the given cells, or -1.
  int find_row(const Cells& cells) const;
  void clear_rows();

  // Valid until the rows next change.
  std::string_view cell(int row, int column) const;
  // One record per row, in row order, keyed by the columns' field names.
  std::vector<Record> records() const;

 private:
  using CellViews = std::span<const std::string_view>;
  // The changed existing rows of one batch, announced together.
  struct Batch {
    int first_changed = INT_MAX;
    int last_changed = -1;
  };
  template <class CellAt>
  std::size_t key_hash(CellAt cell_at) const;
  std::size_t key_hash_of_row(int row) const;
  int find_key(CellViews cells) const;
  void place_row(CellViews cells, Batch& batch);
  void write_row(int row, CellViews cells);
  std::size_t row_size(int row) const;
  void finish(const Batch& batch);
  void discard_unannounced_rows();
  void compact_when_mostly_replaced();
  void index_row(int row);
  void unindex_row(int row);

  std::vector<TableColumn> columns_;
  std::vector<int> key_columns_;
  TextArena texts_;
  std::vector<const char*> row_texts_;    // per row: where its cells begin in texts_
  std::vector<std::uint32_t> cell_ends_;  // per row and column: where that cell ends in the row's text
  std::size_t replaced_bytes_ = 0;        // texts of rows written again since, still held in texts_
  int row_count_ = 0;
  RowKeyIndex rows_by_key_;
};

}  // namespace ft
