/*
 * Starts a website scan, either of a stored run or of a bare list, and passes what the scan
 * reports on as Qt signals through one shared set of callbacks.
 */
#include "ui/website_runs.h"

#include <exception>

#include "jobs/website_scan_job.h"
#include "jobs/website_scan_run.h"
#include "store/run_queue.h"
#include "ui/signals.h"

namespace ft {

namespace {

// Each callback holds signals by reference, so the Signals object must outlive the returned
// callbacks. With Qt's default connections an emit from a worker thread is queued for a receiver
// on another thread, so no widget is touched here.
JobCallbacks<ScanRow> signalling_callbacks(Signals& signals) {
  JobCallbacks<ScanRow> callbacks;
  callbacks.result = [&signals](const ScanRow& row) { Q_EMIT signals.scan(row); };
  callbacks.progress = [&signals](int percent) { Q_EMIT signals.scan_progress(percent); };
  callbacks.log = [&signals](const std::string& text) { Q_EMIT signals.scan_log(QString::fromStdString(text)); };
  callbacks.done = [&signals](const std::string& message) {
    Q_EMIT signals.scan_done(QString::fromStdString(message));
  };
  return callbacks;
}

}  // namespace

void scan_website_run(std::int64_t run_id, WantedItems wanted, int parallel_sites, const StopFlag& stop,
                      const Database& db, Signals& signals) {
  run_website_scan_run(db.run_queue(), db, run_id, wanted, stop, signalling_callbacks(signals), website_scanner(),
                       parallel_sites);
}

void scan_websites_unrecorded(const std::vector<std::string>& websites, int parallel_sites, const StopFlag& stop,
                              const Database& db, Signals& signals) {
  run_website_scan(websites, stop, db, signalling_callbacks(signals), parallel_sites);
}

}  // namespace ft
