#pragma once
// The run queue on a shared PostgreSQL store: the same job_runs and job_items tables as the
// SQLite file, each operation one transaction on a connection of the store's pool.
#include <memory>

#include "store/pg_connection_pool.h"
#include "store/run_queue.h"

namespace ft {

class PostgresRunQueue : public RunQueue {
 public:
  explicit PostgresRunQueue(std::shared_ptr<pg::ConnectionPool> pool);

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

  std::shared_ptr<pg::ConnectionPool> pool_;
};

}  // namespace ft
