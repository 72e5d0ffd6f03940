#include "ui/website_runs.h"

#include <exception>

#include "jobs/run_account.h"
#include "jobs/website_scan_job.h"
#include "jobs/website_scan_run.h"
#include "store/sqlite_run_queue.h"
#include "ui/signals.h"

namespace ft {

WebsiteRunOffer website_run_offer(const Database& db) {
  WebsiteRunOffer offer;
  try {
    const SqliteRunQueue queue(db.path());
    const std::vector<RunSummary> runs = queue.list_runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      if (run->kind != run_kind_name(RunKind::website_scan)) continue;
      if (!offer.unfinished && run->pending > 0) offer.unfinished = *run;
      if (!offer.retryable && run->failed > 0 && !queue.next_items(run->id, WantedItems::retryable, 0, 1).empty()) {
        offer.retryable = *run;
      }
      if (offer.unfinished && offer.retryable) break;
    }
  } catch (const std::exception&) {
    return {};
  }
  return offer;
}

namespace {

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
  run_website_scan_run(SqliteRunQueue(db.path()), db, run_id, wanted, stop, signalling_callbacks(signals),
                       website_scanner(), parallel_sites);
}

void scan_websites_unrecorded(const std::vector<std::string>& websites, int parallel_sites, const StopFlag& stop,
                              const Database& db, Signals& signals) {
  run_website_scan(websites, stop, db, signalling_callbacks(signals), parallel_sites);
}

QString website_run_account(const Database& db, std::int64_t run_id) {
  try {
    const std::optional<RunSummary> run = SqliteRunQueue(db.path()).find_run(run_id);
    if (!run) return {};
    QStringList lines;
    for (const std::string& line : website_scan_account_lines(*run)) lines << QString::fromStdString(line);
    return lines.join('\n');
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace ft
