#pragma once
#include <memory>
#include <string>

#include "store/database.h"
#include "store/pg_connection_pool.h"
#include "store/postgres_item_leases.h"
#include "store/postgres_record_pages.h"
#include "store/postgres_run_queue.h"

namespace ft {

// The store on a PostgreSQL server that many programs on many machines share. Each operation
// takes a connection from the pool for its one transaction; the duplicate rules hold across
// programs because a lead's test and insert run under locks keyed by the lead's rule values.
class PostgresDatabase : public Database {
 public:
  // Connects and creates the schema when missing; a server that cannot be reached, refuses the
  // login or lacks the schema (and this user may not create it) fails here, named.
  explicit PostgresDatabase(std::string conninfo);

  bool lead_exists(const Lead& lead) const override;
  bool save_lead(const Lead& lead) const override;
  void save_website_scan(const ScanRow& row) const override;
  void save_directory_lead(const DirectoryRow& row) const override;

  std::vector<Record> get_leads() const override;
  std::vector<Record> get_scans() const override;
  std::vector<Record> get_directory_leads() const override;

  std::size_t read_texts_oldest_first(StoredTable table, std::span<const std::string_view> columns,
                                      const std::function<void(std::span<const std::string_view>)>& row) const override;

  std::int64_t create_run(const std::string& keyword, const std::string& location,
                          std::int64_t max_results) const override;
  void finish_run(std::int64_t run_id, const std::string& status = "completed") const override;

  const RunQueue& run_queue() const override { return run_queue_; }
  const ItemLeases& item_leases() const override { return item_leases_; }
  std::shared_ptr<const RecordPages> record_pages() const override { return pages_; }
  std::string location() const override;

  // The connections of this store, for operations kept beside it (the workers' leases).
  const std::shared_ptr<pg::ConnectionPool>& pool() const { return pool_; }

 private:
  std::vector<Record> read_table(const char* select_sql) const;

  std::shared_ptr<pg::ConnectionPool> pool_;
  PostgresRunQueue run_queue_;
  PostgresItemLeases item_leases_;
  std::shared_ptr<PostgresRecordPages> pages_;
};

}  // namespace ft
