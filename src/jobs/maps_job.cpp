/*
 * Runs the map searches of a request and stores new leads as the scraper delivers them.
 * run_maps_job gives the scraper its callbacks: the lead callback saves a lead and answers saved,
 * duplicate or not saved, and two separate flags stop collecting and extracting. The request then
 * goes either through the area search or straight through the list of queries, and the counts
 * gathered on the way feed the message builders. Exceptions become a failed outcome whose message
 * still tells how many leads were saved.
 */
#include "jobs/maps_job.h"

#include <exception>

#include "jobs/item_loop.h"

namespace ft {

namespace {

std::string saved_new_leads(int saved) {
  return "Saved " + std::to_string(saved) + " new lead" + (saved == 1 ? "" : "s");
}

std::string queries_counted(int queries) { return std::to_string(queries) + (queries == 1 ? " query" : " queries"); }

// The extraction stop is tested first, so when both flags are set only its prefix appears. The
// collection prefix promises that all collected listings were processed, which holds only when
// extraction was not stopped.
std::string completed_message(int saved, const std::string& over, bool collection_stopped, bool extraction_stopped) {
  const std::string message = "Extraction completed. " + saved_new_leads(saved) + over + ".";
  if (extraction_stopped) return "Detail extraction stopped early. " + message;
  if (collection_stopped) return "Collection stopped early; all collected listings were processed. " + message;
  return message;
}

}  // namespace

Record to_record(const ReportedLead& reported) {
  // This calls the overload for a plain Lead, not this function again. The status is added only
  // when there is one, so a stored lead gets no empty status from here.
  Record record = to_record(reported.lead);
  if (!reported.status.empty()) record.set("status", reported.status);
  return record;
}

std::string maps_job_completed_message(int saved, bool collection_stopped, bool extraction_stopped,
                                       std::optional<int> queries_searched) {
  // Without a number the phrase stays empty and the sentence ends after the leads: "Saved 3 new
  // leads." instead of "Saved 3 new leads over 2 queries."
  const std::string over = queries_searched ? " over " + queries_counted(*queries_searched) : "";
  return completed_message(saved, over, collection_stopped, extraction_stopped);
}

std::string maps_area_completed_message(int saved, const MapAreaSearch::Totals& totals, bool collection_stopped,
                                        bool extraction_stopped, std::optional<int> queries_searched) {
  const auto cells = [](int count) { return std::to_string(count) + " map cell" + (count == 1 ? "" : "s"); };
  std::string over = " over ";
  if (queries_searched) over += queries_counted(*queries_searched) + " and ";
  over += cells(totals.cells_searched);
  std::string message = completed_message(saved, over, collection_stopped, extraction_stopped);
  // Follows the full stop of the completed message as a sentence of its own, such as "1 map cell
  // could not be searched."
  if (totals.cells_failed > 0) message += ' ' + cells(totals.cells_failed) + " could not be searched.";
  return message;
}

std::string maps_job_failed_message(const std::string& error, int saved) {
  const std::string message = "Extraction failed: " + error;
  if (saved == 0) return message;
  // Keeps the full stop from doubling: both "timeout" and "timeout." with two leads saved give
  // "Extraction failed: timeout. Saved 2 new leads."
  const bool ends_a_sentence = !error.empty() && error.back() == '.';
  return message + (ends_a_sentence ? " " : ". ") + saved_new_leads(saved) + ".";
}

JobOutcome run_maps_job(const Database& store, const MapsJobRequest& request, const StopFlag& collection_stop,
                        const StopFlag& extraction_stop, const JobCallbacks<ReportedLead>& callbacks,
                        const GoogleMapsScraper::Options& options,
                        const std::function<void(std::size_t, const QueryCount&)>& query_ended) {
  using LeadOutcome = GoogleMapsScraper::LeadOutcome;
  // Both counters stand outside the try, so the handlers below can still tell what was stored or
  // refused before the failure.
  int saved = 0;
  std::size_t unsaved = 0;
  try {
    // A lead the store refuses is still reported, with the refusal, and the run goes on.
    const auto save_lead = [&](const Lead& lead) {
      ReportedLead reported{lead, ""};
      // Carries the store's answer out of the save callback, since save_or_mark_refusal tells only
      // whether the save threw. False after a save that did not throw means the lead was there
      // already.
      bool stored = false;
      const auto save = [&](const ReportedLead& row) { stored = store.save_lead(row.lead); };
      if (!save_or_mark_refusal(reported, save, unsaved)) {
        report(callbacks.result, reported);
        report(callbacks.log, "Not saved: " + lead.name + ". " + reported.status);
        return LeadOutcome::not_saved;
      }
      // A duplicate is neither reported nor counted; only the scraper hears of it.
      if (!stored) return LeadOutcome::duplicate;
      report(callbacks.result, reported);
      ++saved;
      return LeadOutcome::saved;
    };
    // These callbacks borrow the flags, the counters and save_lead by reference, so the scraper
    // must not outlive this block.
    GoogleMapsScraper scraper({.log = [&callbacks](const std::string& line) { report(callbacks.log, line); },
                               .lead = save_lead,
                               .stopped = [&] { return collection_stop.is_set(); },
                               .extraction_stopped = [&] { return extraction_stop.is_set(); },
                               .phase = [&callbacks](const std::string& phase) { report(callbacks.phase, phase); },
                               .query_ended = query_ended},
                              options);
    // A list of queries takes precedence; otherwise keyword and location become a list of one, so
    // both branches below work on a list.
    const std::vector<MapsQuery> queries =
        request.queries.empty() ? std::vector<MapsQuery>{{request.keyword, request.location}} : request.queries;
    if (request.cover_area) {
      // One area search serves all the queries, and its totals are read once, after run_each has
      // returned.
      MapAreaSearch area_search(scraper, request.area);
      const int searched =
          scraper.run_each(queries, [&](browser::RecoverableTab& tab, const MapsQuery& query, bool one_of_several) {
            return area_search.search(tab, query, request.max_results, request.enrich, one_of_several);
          });
      return end_job(callbacks, {JobEnd::finished,
                                 maps_area_completed_message(
                                     saved, area_search.totals(), collection_stop.is_set(), extraction_stop.is_set(),
                                     queries.size() > 1 ? std::optional(searched) : std::nullopt)});
    }
    // The number searched reaches the message only when several queries were asked for; a single
    // search ends without "over 1 query".
    const int searched = scraper.run_queries(queries, request.max_results, request.enrich);
    return end_job(callbacks, {JobEnd::finished,
                               maps_job_completed_message(saved, collection_stop.is_set(), extraction_stop.is_set(),
                                                          queries.size() > 1 ? std::optional(searched) : std::nullopt),
                               unsaved});
  } catch (const std::exception& error) {
    return end_job(callbacks, {JobEnd::failed, maps_job_failed_message(error.what(), saved), unsaved});
  } catch (...) {
    // Catches what does not derive from std::exception, so that such a throw also ends in a final
    // message instead of leaving the job.
    return end_job(callbacks, {JobEnd::failed, maps_job_failed_message("unknown error", saved), unsaved});
  }
}

}  // namespace ft
