#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "core/records.h"
#include "store/database_error.h"

namespace ft {

// The lead store: one SQLite file holding map leads, website scans, runs and directory leads.
// It keeps nothing but the file's path; every operation opens, commits or rolls back, and closes
// its own connection, so any thread may call it and SQLite's file locks order the writers.
// The result tables a window shows.
enum class StoredTable { leads, website_scans, directory_leads };

class Database {
 public:
  // Creates the folder that holds the file when it is missing (its own parent must exist) and
  // ensures the schema; a file that is not a usable database fails here, not at the first save.
  explicit Database(std::filesystem::path db_path);

  void init_db();

  // True when the lead repeats a stored one by maps_url, website, phone, or name and address.
  bool lead_exists(const Lead& lead) const;
  // True when the lead was new and is now stored; false when nothing was written.
  bool save_lead(const Lead& lead) const;
  // A website scanned again replaces its earlier row, which so moves to the front.
  void save_website_scan(const ScanRow& row) const;
  // A listing already stored (same provider and source_id) is updated in place.
  void save_directory_lead(const DirectoryRow& row) const;

  // Every column in column order, newest first; id as a whole number, NULL as no value.
  std::vector<Record> get_leads() const;
  std::vector<Record> get_scans() const;
  std::vector<Record> get_directory_leads() const;

  // Every row of the table, oldest first, in one pass and without building records: `row` gets
  // the texts of the named columns in the order named, valid until it returns. A column the
  // table lacks, or no value, reads as empty text; a number as its digits; bytes that are not
  // UTF-8 as U+FFFD. Returns the number of rows.
  std::size_t read_texts_oldest_first(StoredTable table, std::span<const std::string_view> columns,
                                      const std::function<void(std::span<const std::string_view>)>& row) const;

  std::int64_t create_run(const std::string& keyword, const std::string& location, std::int64_t max_results) const;
  void finish_run(std::int64_t run_id, const std::string& status = "completed") const;

  const std::filesystem::path& path() const;

 private:
  std::vector<Record> read_table(const char* select_sql) const;

  std::filesystem::path db_path_;
};

}  // namespace ft
