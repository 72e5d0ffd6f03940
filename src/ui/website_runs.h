#pragma once
// The Website Contact Finder's workers: a scan of a run kept in the store, or of a list the store
// would not keep.
#include <cstdint>
#include <string>
#include <vector>

#include "core/stop_flag.h"
#include "store/database.h"
#include "store/run_queue.h"

namespace ft {

class Signals;

// The website worker: scans the run's items of that kind on its own thread and reaches the
// window only through the signals.
void scan_website_run(std::int64_t run_id, WantedItems wanted, int parallel_sites, const StopFlag& stop,
                      const Database& db, Signals& signals);

// The same worker over a list the store refused to keep as a run: each row shows the refusal.
void scan_websites_unrecorded(const std::vector<std::string>& websites, int parallel_sites, const StopFlag& stop,
                              const Database& db, Signals& signals);

}  // namespace ft
