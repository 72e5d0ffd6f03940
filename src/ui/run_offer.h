#pragma once
// Which run of its kind a tab can take up from the store, and the run's account as tabs show it.
#include <QString>
#include <cstdint>
#include <optional>

#include "store/database.h"
#include "store/run_queue.h"

namespace ft {

// The newest run of the kind with items not yet done (Continue Run), and the newest one with
// failed items that have tries left (Re-scan failed).
struct RunOffer {
  std::optional<RunSummary> unfinished;
  std::optional<RunSummary> retryable;
};

// Read from the store; a store that cannot say offers nothing.
RunOffer run_offer(const Database& db, RunKind kind);

// The run's account, one line per line; empty when the store cannot say.
QString run_account_text(const Database& db, std::int64_t run_id);

}  // namespace ft
