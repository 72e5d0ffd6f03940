/*
 * Searches the stored runs for ones a tab can continue or retry, and renders one run's account as
 * text. A store failure gives an empty answer in both cases, so callers cannot tell it from having
 * nothing to show.
 */
#include "ui/run_offer.h"

#include <QStringList>
#include <exception>
#include <string>
#include <vector>

#include "jobs/run_account.h"
#include "store/run_queue.h"

namespace ft {

RunOffer run_offer(const Database& db, RunKind kind) {
  RunOffer offer;
  try {
    const RunQueue& queue = db.run_queue();
    const std::vector<RunSummary> runs = queue.list_runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      if (run->kind != run_kind_name(kind)) continue;
      if (!offer.unfinished && run->pending > 0) offer.unfinished = *run;
      // A failed count alone does not qualify a run: one retryable item is fetched as proof, and
      // only for runs that pass the cheaper tests.
      if (!offer.retryable && run->failed > 0 && !queue.next_items(run->id, WantedItems::retryable, 0, 1).empty()) {
        offer.retryable = *run;
      }
      if (offer.unfinished && offer.retryable) break;
    }
  } catch (const std::exception&) {
    // Drops a run already found before the failure, too.
    return {};
  }
  return offer;
}

QString run_account_text(const Database& db, std::int64_t run_id) {
  try {
    const std::optional<RunSummary> run = db.run_queue().find_run(run_id);
    if (!run) return {};
    QStringList lines;
    for (const std::string& line : run_account_lines(*run)) lines << QString::fromStdString(line);
    return lines.join('\n');
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace ft
