#pragma once
// The work of a run kept in the store: the run and its items are written before the first
// request, and each item's result is stored together with the mark that it is done, so a run
// that is stopped, killed or loses its machine can go on with exactly the items not yet done.
// Jobs reach the queue only through this interface; each store back-end implements it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records.h"

namespace ft {

// An item is tried at most this many times in all: the first run and its retries.
inline constexpr std::int64_t MAX_ITEM_ATTEMPTS = 3;

enum class RunKind { website_scan, maps };

// "website_scan", "maps": the kind as stored and as `runs` prints it.
std::string_view run_kind_name(RunKind kind);

// A run's state as stored. "running" is also what a run killed on its way shows: nothing is
// left to mark it otherwise, so any run with pending items may be resumed.
namespace run_state {
inline constexpr std::string_view RUNNING = "running";
inline constexpr std::string_view QUEUED = "queued";      // its items wait for workers to claim them (ItemLeases)
inline constexpr std::string_view STOPPED = "stopped";    // stopped by the operator; items are left
inline constexpr std::string_view FINISHED = "finished";  // no item pending
inline constexpr std::string_view FAILED = "failed";      // the run itself gave out; items may be left
}  // namespace run_state

struct NewRun {
  RunKind kind = RunKind::website_scan;
  std::string inputs;       // what the run was started on, as JSON text; resume looks runs up by it
  std::string settings;     // how it runs (parallel sites, ...), as JSON text
  std::string fingerprint;  // of the input file when the run began, to tell a changed file
  std::vector<std::string> items;
};

struct RunItem {
  std::int64_t id = 0;
  std::int64_t position = 0;  // from 1, in the order the items were given
  std::string item;           // a normalised website, a query, ...
  std::int64_t attempts = 0;  // tries finished so far
};

enum class WantedItems {
  pending,    // not yet done: what a resume does
  retryable,  // failed, with tries left: what a retry does
};

// A named number a try counted ("found", "saved", ...: a map query's listings).
using ItemCounts = std::vector<std::pair<std::string, std::int64_t>>;

// How one try of an item ended. `outcome` names the item's line of the run's account
// ("emails", "timed_out", ...); `error` is kept for a failed item; `counts` replace those of
// the item's earlier tries.
struct ItemResult {
  bool failed = false;
  std::string outcome;
  std::string error;
  ItemCounts counts = {};
};

struct RunSummary {
  std::int64_t id = 0;
  std::string kind;
  std::string inputs;
  std::string settings;
  std::string fingerprint;
  std::string state;
  std::string started_at;
  std::string ended_at;
  std::int64_t items = 0;
  std::int64_t done = 0;
  std::int64_t failed = 0;
  std::int64_t pending = 0;
  // Items finished (done or failed) per outcome, in outcome order.
  std::vector<std::pair<std::string, std::int64_t>> account;
  // The counts of the finished items, summed by name, in name order.
  ItemCounts counts;
};

// Every operation is one short transaction. The local store hands a run to one process at a
// time; a shared store adds leases (an item claimed by a worker until a time, reclaimed when
// that passes) behind the same operations.
class RunQueue {
 public:
  virtual ~RunQueue() = default;

  // Writes the run, state "running", and all its items, pending; returns the run's id.
  virtual std::int64_t create_run(const NewRun& run) const = 0;

  // Up to `limit` of the run's items of that kind with a position after `after_position`, in
  // position order; a caller pages through a long run with the last position it got.
  virtual std::vector<RunItem> next_items(std::int64_t run_id, WantedItems wanted, std::int64_t after_position,
                                          std::size_t limit) const = 0;

  // Stores the website's scan row and ends the item's try, in one transaction: either both
  // stay or neither. False, and nothing written, when the item was already done.
  virtual bool finish_scan_item(const RunItem& item, const ScanRow& row, const ItemResult& result) const = 0;

  // Ends a try of an item whose results were stored as they came (map leads).
  virtual bool finish_item(const RunItem& item, const ItemResult& result) const = 0;

  // Sets the state; any state but "running" also sets the end time.
  virtual void set_run_state(std::int64_t run_id, std::string_view state) const = 0;

  virtual std::optional<RunSummary> find_run(std::int64_t run_id) const = 0;
  // Every run, oldest first.
  virtual std::vector<RunSummary> list_runs() const = 0;
  // The newest run of that kind on the same inputs that still has pending items.
  virtual std::optional<std::int64_t> latest_unfinished_run(RunKind kind, std::string_view inputs) const = 0;
};

}  // namespace ft
