#pragma once
// Result table pages read from the PostgreSQL store. The filter and the number order run in the
// server as SQL functions of the schema, with the same meaning as on the SQLite file.
#include <memory>

#include "store/pg_connection_pool.h"
#include "store/record_pages.h"

namespace ft {

class PostgresRecordPages : public RecordPages {
 public:
  explicit PostgresRecordPages(std::shared_ptr<pg::ConnectionPool> pool);

  std::vector<std::int64_t> ids_in_view(const RowView& view) const override;
  std::vector<std::int64_t> ids_in_view_after(const RowView& view, std::int64_t after) const override;
  std::size_t count_in_view_through(const RowView& view, std::int64_t through) const override;
  std::vector<StoredRow> rows_with_ids(const RowView& view, std::span<const std::int64_t> ids) const override;
  std::vector<std::pair<std::string, std::size_t>> outcome_counts(const RowView& view, std::int64_t after,
                                                                  std::int64_t through) const override;
  std::int64_t latest_id(StoredTable table) const override;
  std::size_t delete_rows(StoredTable table, std::span<const std::int64_t> ids) const override;

 private:
  std::shared_ptr<pg::ConnectionPool> pool_;
};

}  // namespace ft
