#include "ui/maps_runs.h"

#include "jobs/maps_run.h"
#include "store/sqlite_run_queue.h"
#include "ui/signals.h"

namespace ft {

namespace {

// The job saves each lead and reports only those that were new.
JobCallbacks<Lead> signalling_callbacks(Signals& signals) {
  JobCallbacks<Lead> callbacks;
  callbacks.log = [&signals](const std::string& line) { Q_EMIT signals.log(QString::fromStdString(line)); };
  callbacks.result = [&signals](const Lead& lead) { Q_EMIT signals.lead(lead); };
  callbacks.phase = [&signals](const std::string& phase) { Q_EMIT signals.maps_phase(QString::fromStdString(phase)); };
  callbacks.done = [&signals](const std::string& message) {
    Q_EMIT signals.maps_done(QString::fromStdString(message));
  };
  return callbacks;
}

}  // namespace

void search_maps_run(std::int64_t run_id, WantedItems wanted, const StopFlag& collection_stop,
                     const StopFlag& extraction_stop, const Database& db, Signals& signals,
                     const GoogleMapsScraper::Options& options) {
  run_maps_run(SqliteRunQueue(db.path()), db, run_id, wanted, collection_stop, extraction_stop,
               signalling_callbacks(signals), options);
}

void search_maps_unrecorded(const MapsJobRequest& request, const StopFlag& collection_stop,
                            const StopFlag& extraction_stop, const Database& db, Signals& signals,
                            const GoogleMapsScraper::Options& options) {
  run_maps_job(db, request, collection_stop, extraction_stop, signalling_callbacks(signals), options);
}

}  // namespace ft
