#pragma once
// What a result table asks of the store: the ids of the rows it shows, in the order shown, and
// the cells of the few rows on screen. Sort and filter run in the store, so a table holds one
// id per row and a page or two of cells, whatever the store's size. Each store back-end
// implements this interface; the window sees no SQL.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "store/database.h"

namespace ft {

// Which rows of a stored table a result table shows, and in what order.
struct RowView {
  StoredTable table = StoredTable::leads;
  std::vector<std::string> columns;  // the stored fields shown, in the order shown
  // Rows with a shown cell that contains this text, letters in either case; empty shows all.
  std::string filter;
  // Index into columns of the column sorted by; -1 keeps the order the rows arrived in. Equal
  // cells keep that order in both directions.
  int sort_column = -1;
  bool descending = false;
  // Only rows stored after this id: the rows of one run.
  std::int64_t after_id = 0;
};

// One stored row's shown cells, in the view's column order, as valid UTF-8.
struct StoredRow {
  std::int64_t id = 0;
  std::vector<std::string> cells;
};

class RecordPages {
 public:
  virtual ~RecordPages() = default;

  // The ids of every row in view, in the order shown.
  virtual std::vector<std::int64_t> ids_in_view(const RowView& view) const = 0;
  // The first `limit` of those ids: what a table shows while it reads the rest. A store that can
  // stop reading once it has them answers faster than this.
  virtual std::vector<std::int64_t> first_ids_in_view(const RowView& view, std::size_t limit) const {
    auto ids = ids_in_view(view);
    if (ids.size() > limit) ids.resize(limit);
    return ids;
  }
  // The ids of the rows in view stored after `after`, oldest first: rows saved since last asked.
  virtual std::vector<std::int64_t> ids_in_view_after(const RowView& view, std::int64_t after) const = 0;
  // How many rows in view have an id up to `through`: fewer than shown means rows were removed.
  virtual std::size_t count_in_view_through(const RowView& view, std::int64_t through) const = 0;
  // The view's cells of the rows with these ids, in the order given; ids no longer stored are
  // left out.
  virtual std::vector<StoredRow> rows_with_ids(const RowView& view, std::span<const std::int64_t> ids) const = 0;
  // How many rows in view with an id above `after` and up to `through` have each outcome, filter
  // aside, in no order; outcomes no row has are left out.
  virtual std::vector<std::pair<std::string, std::size_t>> outcome_counts(const RowView& view, std::int64_t after,
                                                                          std::int64_t through) const = 0;
  // The highest id the table has given out, 0 for none: where the next run's rows begin.
  virtual std::int64_t latest_id(StoredTable table) const = 0;
  // Removes the rows with these ids in one transaction; returns how many were stored.
  virtual std::size_t delete_rows(StoredTable table, std::span<const std::int64_t> ids) const = 0;
};

}  // namespace ft
