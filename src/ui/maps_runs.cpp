/*
 * Runs a maps search to its end on the calling thread and turns its callbacks and outcome into Qt
 * signals. Both entry points share the same callbacks and finish through signal_done(), so the tab
 * handles a recorded run and an unrecorded search alike. They differ in where the searches come
 * from: a run id in the store's queue, or the request itself.
 */
#include "ui/maps_runs.h"

#include "jobs/maps_run.h"
#include "store/run_queue.h"
#include "ui/signals.h"

namespace ft {

namespace {

// The job saves each lead and reports those that were new, and those the store refused (the log
// says why, and the final message counts them).
JobCallbacks<ReportedLead> signalling_callbacks(Signals& signals) {
  // The callbacks hold signals by reference, so it must outlive the whole run.
  JobCallbacks<ReportedLead> callbacks;
  callbacks.log = [&signals](const std::string& line) { Q_EMIT signals.log(QString::fromStdString(line)); };
  callbacks.result = [&signals](const ReportedLead& reported) {
    // An empty status marks a stored lead; any other text is the reason that goes with the unsaved
    // row.
    if (reported.status.empty()) {
      Q_EMIT signals.lead(reported.lead);
    } else {
      Q_EMIT signals.lead_not_saved(reported.lead, QString::fromStdString(reported.status));
    }
  };
  callbacks.phase = [&signals](const std::string& phase) { Q_EMIT signals.maps_phase(QString::fromStdString(phase)); };
  return callbacks;
}

void signal_done(Signals& signals, const JobOutcome& outcome) {
  QString message = QString::fromStdString(outcome.message);
  // Added at the end because MapsTab::on_maps_done() recognises a failure by how the message
  // begins.
  if (outcome.unsaved > 0) message += " " + QString::fromStdString(unsaved_results_message(outcome.unsaved));
  Q_EMIT signals.maps_done(message);
}

}  // namespace

void search_maps_run(std::int64_t run_id, WantedItems wanted, const StopFlag& collection_stop,
                     const StopFlag& extraction_stop, const Database& db, Signals& signals,
                     const GoogleMapsScraper::Options& options) {
  signal_done(signals, run_maps_run(db.run_queue(), db, run_id, wanted, collection_stop, extraction_stop,
                                    signalling_callbacks(signals), options));
}

void search_maps_unrecorded(const MapsJobRequest& request, const StopFlag& collection_stop,
                            const StopFlag& extraction_stop, const Database& db, Signals& signals,
                            const GoogleMapsScraper::Options& options) {
  signal_done(signals,
              run_maps_job(db, request, collection_stop, extraction_stop, signalling_callbacks(signals), options));
}

}  // namespace ft
