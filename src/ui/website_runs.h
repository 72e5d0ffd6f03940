#pragma once
// The Website Contact Finder's runs kept in the store: which run the tab can continue or re-scan,
// the worker that scans a run, and the run's account as the tab shows it.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/stop_flag.h"
#include "store/database.h"
#include "store/run_queue.h"

namespace ft {

class Signals;

// What the tab can offer: the newest website scan run with sites not yet done (Continue Run),
// and the newest one with failed sites that have tries left (Re-scan failed).
struct WebsiteRunOffer {
  std::optional<RunSummary> unfinished;
  std::optional<RunSummary> retryable;
};

// Read from the store; a store that cannot say offers nothing.
WebsiteRunOffer website_run_offer(const Database& db);

// The website worker: scans the run's items of that kind on its own thread and reaches the
// window only through the signals.
void scan_website_run(std::int64_t run_id, WantedItems wanted, int parallel_sites, const StopFlag& stop,
                      const Database& db, Signals& signals);

// The same worker over a list the store refused to keep as a run: each row shows the refusal.
void scan_websites_unrecorded(const std::vector<std::string>& websites, int parallel_sites, const StopFlag& stop,
                              const Database& db, Signals& signals);

// The run's account, one line per line; empty when the store cannot say.
QString website_run_account(const Database& db, std::int64_t run_id);

}  // namespace ft
