#pragma once
// The run queue in the local SQLite store: the job_runs and job_items tables of the store's own
// file, each operation on its own connection, as every other operation of the store.
#include <filesystem>

#include "store/run_queue.h"

namespace ft {

class SqliteRunQueue : public RunQueue {
 public:
  // The file of a Database, which has ensured the tables; a read-only store without them reads
  // as one without runs.
  explicit SqliteRunQueue(std::filesystem::path db_path);

  std::int64_t create_run(const NewRun& run) const override;
  std::vector<RunItem> next_items(std::int64_t run_id, WantedItems wanted, std::int64_t after_position,
                                  std::size_t limit) const override;
  bool finish_scan_item(const RunItem& item, const ScanRow& row, const ItemResult& result) const override;
  bool finish_item(const RunItem& item, const ItemResult& result) const override;
  void set_run_state(std::int64_t run_id, std::string_view state) const override;
  std::optional<RunSummary> find_run(std::int64_t run_id) const override;
  std::vector<RunSummary> list_runs() const override;
  std::optional<std::int64_t> latest_unfinished_run(RunKind kind, std::string_view inputs) const override;

 private:
  std::vector<RunSummary> read_runs(std::optional<std::int64_t> run_id) const;

  std::filesystem::path db_path_;
};

}  // namespace ft
