#pragma once
// Result table pages read from the SQLite store, one connection per call like every store
// operation. The filter and the sort's key are SQL functions of this connection only, so the
// file stays readable by any SQLite program. A filter of three or more characters reads its rows
// from the store's filter index and a sort walks the sorted column's index; what the store lacks
// of either is made in the background from the moment these pages are made.
#include <filesystem>
#include <mutex>
#include <thread>

#include "store/record_pages.h"

namespace ft {

class SqliteRecordPages : public RecordPages {
 public:
  explicit SqliteRecordPages(std::filesystem::path db_path);

  std::vector<std::int64_t> ids_in_view(const RowView& view) const override;
  // Stops early in the order the rows arrived in; a sorted view is sorted whole first.
  std::vector<std::int64_t> first_ids_in_view(const RowView& view, std::size_t limit) const override;
  std::vector<std::int64_t> ids_in_view_after(const RowView& view, std::int64_t after) const override;
  std::size_t count_in_view_through(const RowView& view, std::int64_t through) const override;
  std::vector<StoredRow> rows_with_ids(const RowView& view, std::span<const std::int64_t> ids) const override;
  std::vector<std::pair<std::string, std::size_t>> outcome_counts(const RowView& view, std::int64_t after,
                                                                  std::int64_t through) const override;
  std::int64_t latest_id(StoredTable table) const override;
  std::size_t delete_rows(StoredTable table, std::span<const std::int64_t> ids) const override;

  // Waits until the filter index is complete, or could not be made (a store that cannot be
  // written to).
  void wait_for_filter_index() const;

 private:
  std::filesystem::path db_path_;
  mutable std::mutex index_builder_mutex_;
  // Stopped between two chunks and joined when the pages go.
  mutable std::jthread index_builder_;
};

}  // namespace ft
