#pragma once
#include <filesystem>
#include <memory>
#include <mutex>

#include "store/database.h"
#include "store/sqlite_item_leases.h"
#include "store/sqlite_record_pages.h"
#include "store/sqlite_run_queue.h"

namespace ft {

// The store in one SQLite file. It keeps nothing but the file's path; every operation opens,
// commits or rolls back, and closes its own connection, so SQLite's file locks order the writers.
class SqliteDatabase : public Database {
 public:
  // Creates the folder that holds the file when it is missing (its own parent must exist) and
  // ensures the schema; a file that is not a usable database fails here, not at the first save.
  explicit SqliteDatabase(std::filesystem::path db_path);

  void init_db();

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
  // Made on first use: the pages build the store's filter and sort indexes in the background,
  // which only a window that shows the tables needs.
  std::shared_ptr<const RecordPages> record_pages() const override;
  std::string location() const override { return db_path_.string(); }

  const std::filesystem::path& path() const;

 private:
  std::vector<Record> read_table(const char* select_sql) const;

  std::filesystem::path db_path_;
  SqliteRunQueue run_queue_;
  SqliteItemLeases item_leases_;
  mutable std::mutex pages_mutex_;
  mutable std::shared_ptr<SqliteRecordPages> pages_;
};

}  // namespace ft
