#pragma once
// The Google Leads tab's workers: the searches of a run kept in the store, or searches the store
// would not keep as a run. Each runs on the map worker's thread and reaches the window only
// through the signals.
#include <cstdint>

#include "core/stop_flag.h"
#include "jobs/maps_job.h"
#include "store/database.h"
#include "store/run_queue.h"

namespace ft {

class Signals;

void search_maps_run(std::int64_t run_id, WantedItems wanted, const StopFlag& collection_stop,
                     const StopFlag& extraction_stop, const Database& db, Signals& signals,
                     const GoogleMapsScraper::Options& options);

void search_maps_unrecorded(const MapsJobRequest& request, const StopFlag& collection_stop,
                            const StopFlag& extraction_stop, const Database& db, Signals& signals,
                            const GoogleMapsScraper::Options& options);

}  // namespace ft
