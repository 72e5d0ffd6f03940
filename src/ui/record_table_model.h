#pragma once
// A result table's rows, each kept as one UTF-8 text holding its cells back to back, so that
// 100,000 rows stay small.
// Rows may be looked up by key columns through a hash index, so that updating a row in place
// does not scan the table. Cells are read-only: the rows are what was stored and what is exported.
#include <QAbstractTableModel>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/record.h"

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
  // Each row replaces the first row, from the top, whose key cells hold the same texts, or is
  // appended at the bottom; one batch is one insertion for the views.
  void add_rows(const std::vector<Cells>& rows);
  // The first row whose key cells equal those of the given cells, or -1.
  int find_row(const Cells& cells) const;
  void clear_rows();

  std::string_view cell(int row, int column) const;
  // One record per row, in row order, keyed by the columns' field names.
  std::vector<Record> records() const;

 private:
  template <class CellAt>
  std::string make_key(CellAt cell_at) const;
  std::string key_of(const Cells& cells) const;
  // The changed existing rows of one batch, announced together.
  struct Batch {
    int first_changed = INT_MAX;
    int last_changed = -1;
  };
  static std::string_view cut(std::string_view text, const std::uint32_t* ends, int column);
  std::string pack(const Cells& cells, std::vector<std::uint32_t>& ends) const;
  void place_row(std::string text, const std::vector<std::uint32_t>& ends, Batch& batch);
  void write_row(int row, std::string text, const std::vector<std::uint32_t>& ends);
  void finish(const Batch& batch);
  void index_row(const std::string& key, int row);

  std::vector<TableColumn> columns_;
  std::vector<int> key_columns_;
  std::vector<std::string> row_texts_;  // one per row: its cells back to back
  std::vector<std::uint32_t> cell_ends_;  // per row and column: where that cell ends in the row's text
  int row_count_ = 0;
  std::unordered_map<std::string, std::vector<int>> rows_by_key_;  // row numbers ascending
};

}  // namespace ft
