#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "core/records.h"
#include "store/database_error.h"

namespace ft {

class ItemLeases;
class RecordPages;
class RunQueue;

// The result tables a window shows.
enum class StoredTable { leads, website_scans, directory_leads };

// The lead store: map leads, website scans, runs and directory leads, with the run queue and
// the paged reads of the window beside them. Jobs, the window and the CLI see only this
// interface; the embedded SQLite file and a shared PostgreSQL server implement it. Every
// operation is its own short transaction, so any thread may call it.
class Database {
 public:
  virtual ~Database() = default;

  // True when the lead repeats a stored one by maps_url, website, phone, or name and address.
  virtual bool lead_exists(const Lead& lead) const = 0;
  // True when the lead was new and is now stored; false when nothing was written. The test and
  // the insert are one step that no other writer's test can interleave.
  virtual bool save_lead(const Lead& lead) const = 0;
  // A website scanned again replaces its earlier row, which so moves to the front.
  virtual void save_website_scan(const ScanRow& row) const = 0;
  // A listing already stored (same provider and source_id) is updated in place.
  virtual void save_directory_lead(const DirectoryRow& row) const = 0;

  // Every column in column order, newest first; id as a whole number, NULL as no value.
  virtual std::vector<Record> get_leads() const = 0;
  virtual std::vector<Record> get_scans() const = 0;
  virtual std::vector<Record> get_directory_leads() const = 0;

  // Every row of the table, oldest first, in one pass and without building records: `row` gets
  // the texts of the named columns in the order named, valid until it returns. A column the
  // table lacks, or no value, reads as empty text; a number as its digits; bytes that are not
  // UTF-8 as U+FFFD. Returns the number of rows.
  virtual std::size_t read_texts_oldest_first(
      StoredTable table, std::span<const std::string_view> columns,
      const std::function<void(std::span<const std::string_view>)>& row) const = 0;

  virtual std::int64_t create_run(const std::string& keyword, const std::string& location,
                                  std::int64_t max_results) const = 0;
  virtual void finish_run(std::int64_t run_id, const std::string& status = "completed") const = 0;

  // The runs and their items kept in this store.
  virtual const RunQueue& run_queue() const = 0;
  // The same runs' items handed to workers under leases.
  virtual const ItemLeases& item_leases() const = 0;
  // What the result tables read, shared with their background reads.
  virtual std::shared_ptr<const RecordPages> record_pages() const = 0;

  // Names the store for the operator: the file's path, or the server and database without any
  // password.
  virtual std::string location() const = 0;
};

}  // namespace ft
