#pragma once
// Result table pages read from the SQLite store, one connection per call like every store
// operation. The filter and the number order of the sort are SQL functions of this connection
// only, so the file stays readable by any SQLite program.
#include <filesystem>

#include "store/record_pages.h"

namespace ft {

class SqliteRecordPages : public RecordPages {
 public:
  explicit SqliteRecordPages(std::filesystem::path db_path);

  std::vector<std::int64_t> ids_in_view(const RowView& view) const override;
  std::vector<std::int64_t> ids_in_view_after(const RowView& view, std::int64_t after) const override;
  std::size_t count_in_view_through(const RowView& view, std::int64_t through) const override;
  std::vector<StoredRow> rows_with_ids(const RowView& view, std::span<const std::int64_t> ids) const override;
  std::int64_t latest_id(StoredTable table) const override;
  std::size_t delete_rows(StoredTable table, std::span<const std::int64_t> ids) const override;

 private:
  std::filesystem::path db_path_;
};

}  // namespace ft
